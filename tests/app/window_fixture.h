#pragma once
// A fresh main window per test, with window moves and web addresses recorded
// instead of handed to the desktop.

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <vector>

#include <QLabel>
#include <QUrl>

#include "app/t_form1.h"

// Readable failure output for Qt strings.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }
inline void PrintTo(const QStringList& lines, std::ostream* out) {
    *out << '[';
    for (qsizetype index = 0; index < lines.size(); ++index) {
        *out << (index ? ", " : "") << '"' << lines.at(index).toStdString() << '"';
    }
    *out << ']';
}

namespace ps::app::test {

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        form = std::make_unique<TForm1>();
        form->startWindowMove = [this] { ++windowMoves; };
        form->openUrl = [this](const QUrl& url) { openedUrls.push_back(url); };
    }

    template <typename Widget = QWidget>
    Widget* child(const char* name) const {
        auto* widget = form->findChild<Widget*>(QLatin1String(name));
        EXPECT_NE(widget, nullptr) << "no component " << name;
        return widget;
    }

    QString labelText(const char* name) const {
        const QLabel* label = child<QLabel>(name);
        return label != nullptr ? label->text() : QString();
    }

    std::unique_ptr<TForm1> form;
    int windowMoves = 0;
    std::vector<QUrl> openedUrls;
};

}  // namespace ps::app::test
