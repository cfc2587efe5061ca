#include "firmware/firmware_file.h"

#include <cstring>
#include <string>

#include "common/path_text.h"
#include "common/user_file.h"
#include "firmware/firmware_error.h"

namespace ps::firmware {

namespace {

// The reason a decryption result gives, or empty for success.
std::string decryptionProblem(int result) {
    switch (result) {
        case cipher::kDecFileOk:
            return {};
        case cipher::kDecFileBadHeader:
            return "is not a firmware file, or was made with another firmware key";
        case cipher::kDecFileBadSize:
            return "is cut or padded (its size does not match its header)";
        case cipher::kDecFileTruncated:
            return "is cut (it ends before its last block)";
        case cipher::kDecFileFailed:
            return "cannot be decrypted: the cipher library failed";
        default:
            return "cannot be decrypted (result " + std::to_string(result) + ")";
    }
}

}  // namespace

std::vector<std::string> splitLines(std::string_view text) {
    const std::size_t end = text.find('\0');
    if (end != std::string_view::npos) {
        text = text.substr(0, end);
    }
    std::vector<std::string> lines;
    std::size_t position = 0;
    while (position < text.size()) {
        const std::size_t lineEnd = text.find_first_of("\r\n", position);
        if (lineEnd == std::string_view::npos) {
            lines.emplace_back(text.substr(position));
            break;
        }
        lines.emplace_back(text.substr(position, lineEnd - position));
        position = lineEnd;
        if (text[position] == '\r') {
            ++position;
        }
        if (position < text.size() && text[position] == '\n') {
            ++position;
        }
    }
    return lines;
}

FirmwareFile FirmwareFile::fromPlaintext(std::string_view plaintext) {
    FirmwareFile file;
    file.texts_ = splitLines(plaintext);
    if (file.texts_.empty()) {
        throw FirmwareError("firmware file is empty: it has no header line");
    }
    file.lines_.reserve(file.texts_.size());
    for (std::size_t index = 0; index < file.texts_.size(); ++index) {
        try {
            if (index == 0) {
                file.header_ = readHeader(file.texts_[0]);
            }
            file.lines_.push_back(classifyLine(file.texts_[index]));
        } catch (const FirmwareError& error) {
            throw FirmwareError("firmware line " + std::to_string(index) + ": " + error.what());
        }
    }
    return file;
}

FirmwareFile FirmwareFile::fromEncrypted(std::string_view encrypted, const FirmwareKey& key, cipher::TXAes& cipher,
                                         const std::string& name) {
    std::vector<std::uint8_t> plaintext;
    cipher.SetKeyLen(static_cast<std::int32_t>(key.size()));
    const std::string problem = decryptionProblem(cipher.AESDecData(
        reinterpret_cast<const std::uint8_t*>(encrypted.data()), encrypted.size(), plaintext, key.data()));
    if (!problem.empty()) {
        throw FirmwareError("firmware file " + name + " " + problem);
    }
    return fromPlaintext(std::string_view(reinterpret_cast<const char*>(plaintext.data()), plaintext.size()));
}

FirmwareFile FirmwareFile::load(const std::filesystem::path& path, const FirmwareKey& key, cipher::TXAes& cipher) {
    std::string encrypted;
    try {
        encrypted = files::readRegularFile(path, kMaxFirmwareFileSize);
    } catch (const files::UserFileError& error) {
        throw FirmwareError("firmware file " + pathText(path) + " " + error.what());
    }
    return fromEncrypted(encrypted, key, cipher, pathText(path));
}

}  // namespace ps::firmware
