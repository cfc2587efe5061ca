/*
 * Shared pieces of the user-file rules that do not depend on the platform: the message text for a
 * file kind, the cleanup of a replacement that ends without a commit, and the one-call
 * replacement.
 */
#include "common/user_file.h"

namespace ps::files {

std::string fileKindText(std::filesystem::file_type type) {
    using std::filesystem::file_type;
    switch (type) {
    case file_type::regular: return "a regular file";
    case file_type::directory: return "a directory";
    case file_type::symlink: return "a symbolic link";
    case file_type::block: return "a block device";
    case file_type::character: return "a character device";
    case file_type::fifo: return "a FIFO";
    case file_type::socket: return "a socket";
    case file_type::not_found: return "missing";
    // Any other type, unknown included, reads as "not a regular file", so a message still says why
    // the file was refused.
    default: return "not a regular file";
    }
}

FileReplacement::~FileReplacement() {
    if (!done_) discardTemporary();
}

void FileReplacement::fail(const std::string& reason) {
    discardTemporary();
    // Marked done before throwing, so a later commit is refused as a second commit and the
    // destructor removes nothing more.
    done_ = true;
    throw UserFileError(reason);
}

void replaceFile(const std::filesystem::path& path, std::string_view content) {
    FileReplacement file(path);
    file.commit(content);
}

}  // namespace ps::files
