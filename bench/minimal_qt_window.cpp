// The reference of the start-up benchmark: the least a Qt 6 Widgets window
// program does (a main window with a label and a text edit), built with the
// same compiler and flags as program-software, ending at its first frame.

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QTextEdit>
#include <QVBoxLayout>

#include "app/first_frame.h"

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QMainWindow window;
    auto* centre = new QWidget(&window);
    auto* layout = new QVBoxLayout(centre);
    layout->addWidget(new QLabel(QStringLiteral("Program Software"), centre));
    layout->addWidget(new QTextEdit(centre));
    window.setCentralWidget(centre);
    window.resize(748, 636);
    ps::app::quitAfterFirstFrame(window);
    window.show();
    return application.exec();
}
