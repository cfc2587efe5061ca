// Build tool: encrypts a firmware plaintext into a *.sfw file with the
// built-in firmware key, using the program's own cipher component.
//   encrypt-firmware <plaintext> <output.sfw>
// The cipher wants a writable source, so the plaintext is first copied next
// to the output (the source tree may be read-only); the copy is removed.

#include <cstdint>
#include <filesystem>
#include <iostream>
#include <string>
#include <system_error>

#include "cipher/txaes.h"
#include "firmware/firmware_key.h"

namespace {

void report(const std::string& message) {
    std::cerr << "encrypt-firmware: " << message << '\n';
}

// Removes a working copy or a half-written output; false (and a message)
// when that fails.
bool removeFile(const std::filesystem::path& file) {
    std::error_code error;
    std::filesystem::remove(file, error);
    if (error) {
        report("cannot remove " + file.string() + ": " + error.message());
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        report("usage: encrypt-firmware <plaintext> <output.sfw>");
        return 2;
    }
    const std::filesystem::path plaintext = argv[1];
    const std::filesystem::path output = argv[2];
    std::filesystem::path copy = output;
    copy += ".plain";

    std::error_code error;
    std::filesystem::copy_file(plaintext, copy, std::filesystem::copy_options::overwrite_existing, error);
    if (error) {
        report("cannot copy " + plaintext.string() + " to " + copy.string() + ": " + error.message());
        return 1;
    }
    std::filesystem::permissions(copy, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::add, error);
    if (error) {
        report("cannot make " + copy.string() + " writable: " + error.message());
        removeFile(copy);
        return 1;
    }

    ps::cipher::TXAes cipher;
    cipher.SetKeyLen(static_cast<std::int32_t>(ps::firmware::kFirmwareKeyLength));
    const ps::firmware::FirmwareKey key = ps::firmware::defaultFirmwareKey();
    const bool encrypted = cipher.AESEncFile(copy, output, key.data());
    const bool removed = removeFile(copy);
    if (!encrypted) {
        report("cannot encrypt " + plaintext.string() + " into " + output.string());
        removeFile(output);
        return 1;
    }
    return removed ? 0 : 1;
}
