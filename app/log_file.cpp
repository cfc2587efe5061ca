/*
 * Saves text atomically through QSaveFile, turning any open, short-write or commit failure into
 * one exception.
 */
#include "app/log_file.h"

#include <stdexcept>

#include <QSaveFile>

namespace ps::app {

void writeLogFile(const QString& path, const QString& text) {
    QSaveFile file(path);
    const QByteArray bytes = text.toUtf8();
    const bool written = file.open(QIODevice::WriteOnly | QIODevice::Text) && file.write(bytes) == bytes.size() &&
                         file.commit();
    if (!written) {
        // Drops the partial temporary file before reporting the failure.
        file.cancelWriting();
        throw std::runtime_error(("Cannot create file " + path).toStdString());
    }
}

}  // namespace ps::app
