#pragma once
// Writing the message log to a file the user chose.

#include <QString>

namespace ps::app {

// Writes `text` (UTF-8, the platform's line ends) to `path` as a whole: into
// a temporary file beside it that then replaces `path`, so a failed write
// leaves an existing file as it was. Throws std::runtime_error
// "Cannot create file <path>" when the file cannot be written.
void writeLogFile(const QString& path, const QString& text);

}  // namespace ps::app
