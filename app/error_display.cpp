/*
 * Holds one process-wide error display, created on first use as a modal critical box over the
 * active window, which setErrorDisplay swaps and showError calls; currentExceptionMessage turns
 * the exception being handled into text for it.
 */
#include "app/error_display.h"

#include <QApplication>
#include <QMessageBox>

namespace ps::app {
namespace {

void showMessageBox(const QString& message) {
    QMessageBox::critical(QApplication::activeWindow(), QApplication::applicationDisplayName(),
                          message);
}

ErrorDisplay& installedDisplay() {
    static ErrorDisplay display = showMessageBox;
    return display;
}

}  // namespace

ErrorDisplay setErrorDisplay(ErrorDisplay display) {
    // Keeps the slot non-empty, so showError never calls an empty function.
    if (!display) display = showMessageBox;
    ErrorDisplay previous = std::move(installedDisplay());
    installedDisplay() = std::move(display);
    return previous;
}

void showError(const QString& message) noexcept {
    try {
        installedDisplay()(message);
    } catch (...) {
        // The display itself failed (out of memory, a broken replacement):
        // there is nothing left to report it with.
    }
}

QString currentExceptionMessage() noexcept {
    try {
        // Rethrows the handled exception to catch it by type.
        throw;
    } catch (const std::exception& error) {
        try {
            return QString::fromUtf8(error.what());
        } catch (...) {
            return QString();
        }
    } catch (...) {
        return QString();
    }
}

}  // namespace ps::app
