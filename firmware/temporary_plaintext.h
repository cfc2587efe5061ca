#pragma once
// The temporary file a firmware file is decrypted into. It is created
// exclusively under a unique name, readable and writable by the user only
// (mode 0600), in the user's temporary directory (TMPDIR, else the platform's),
// and it is deleted when the owner is done with it, on every path: by
// remove(), or by the destructor when an error ends the load early. The
// plaintext is thus never left behind, and no other user can read or swap it.
// POSIX only (mkstemp).

#include <filesystem>
#include <string>

namespace ps::firmware {

class TemporaryPlaintext {
public:
    // Creates the empty file. Throws FirmwareError when the temporary
    // directory is unknown or the file cannot be created.
    TemporaryPlaintext();
    // Deletes the file if remove() has not; a failure here is reported on
    // stderr (an error is already on its way to the user).
    ~TemporaryPlaintext();
    TemporaryPlaintext(const TemporaryPlaintext&) = delete;
    TemporaryPlaintext& operator=(const TemporaryPlaintext&) = delete;

    const std::filesystem::path& path() const { return path_; }

    // The file's whole content, read through the handle that created it (so
    // it is this file, even if the name were replaced meanwhile). Throws
    // FirmwareError on a read error.
    std::string readAll() const;

    // Deletes the file now. Throws FirmwareError if it cannot be deleted.
    void remove();

private:
    std::filesystem::path path_;
    int descriptor_ = -1;
    bool removed_ = false;
};

}  // namespace ps::firmware
