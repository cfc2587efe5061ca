// An adapter the window finds but may not open: one log line saying so, with
// what to do the first time, and nothing sent to it.

#include <gtest/gtest.h>

#include "app/log_memo.h"
#include "app/picture.h"
#include "app/timer.h"
#include "tests/app/window_fixture.h"

namespace ps::app::test {
namespace {

TEST_F(WindowTest, AnAdapterWhoseNodeMayNotBeOpenedIsLoggedOnceWithTheFix) {
    sim::SimState denied;
    denied.adapter.accessDenied = true;
    createWindow(denied);
    settle();

    const QStringList lines = form->cxm1->lines();
    ASSERT_EQ(lines.size(), 2) << lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(lines[0], QStringLiteral("V0.147"));
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("The programming adapter at sim:adapter#")));
    EXPECT_TRUE(lines[1].contains(QStringLiteral("access to it was denied: Failed to open a device with path")));
    EXPECT_TRUE(lines[1].contains(QStringLiteral("sudo udevadm control --reload && sudo udevadm trigger")));
    EXPECT_FALSE(form->imgNoConn->isHidden());
    EXPECT_FALSE(form->tmr1->isActive());
    EXPECT_TRUE(simulator().requests().empty());

    // Plugged in again: the line again, the hint not.
    simulator().unplug();
    form->refreshDevices();
    settle();
    simulator().plug();
    form->refreshDevices();
    settle();
    const QStringList after = form->cxm1->lines();
    ASSERT_EQ(after.size(), 3);
    EXPECT_TRUE(after[2].contains(QStringLiteral("access to it was denied")));
    EXPECT_FALSE(after[2].contains(QStringLiteral("udevadm")));
}

}  // namespace
}  // namespace ps::app::test
