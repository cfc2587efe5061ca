// Runs the window tests inside one application object on the offscreen
// platform. An error display that nobody expected fails the running test.

#include <gtest/gtest.h>

#include <QLocale>

#include "app/application.h"
#include "app/error_display.h"

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    ps::app::Application application(argc, argv);
    // Texts with a fraction follow the user's locale; the tests pin it and
    // switch it where the separator is the point.
    QLocale::setDefault(QLocale::c());
    ps::app::setErrorDisplay([](const QString& message) {
        ADD_FAILURE() << "unexpected error display: " << message.toStdString();
    });
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
