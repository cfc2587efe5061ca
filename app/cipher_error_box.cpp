/*
 * Converts the UTF-8 caption and text to QString and shows them in a modal, ownerless box with one
 * OK button.
 */
#include "app/cipher_error_box.h"

#include <QMessageBox>
#include <QString>

namespace ps::app {

void showCipherErrorBox(std::string_view text, std::string_view caption) {
    const auto toQString = [](std::string_view utf8) {
        return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
    };
    QMessageBox box(QMessageBox::NoIcon, toQString(caption), toQString(text), QMessageBox::Ok, nullptr);
    box.setObjectName(QStringLiteral("cipherErrorBox"));
    box.exec();
}

}  // namespace ps::app
