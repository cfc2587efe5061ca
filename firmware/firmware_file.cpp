#include "firmware/firmware_file.h"

#include <cstdio>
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

std::string hexByteText(unsigned value) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%.2x", value);
    return text;
}

std::string addressText(unsigned address) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%.4X", address);
    return text;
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
        // A plain scan: find_first_of looks each character up in the set.
        std::size_t lineEnd = position;
        while (lineEnd < text.size() && text[lineEnd] != '\r' && text[lineEnd] != '\n') ++lineEnd;
        if (lineEnd == text.size()) {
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
    // A zero byte may only pad the end: one inside the text is a garbled
    // block, and ending the text there would drop every line after it.
    const std::size_t zero = plaintext.find('\0');
    if (zero != std::string_view::npos && plaintext.find_first_not_of('\0', zero) != std::string_view::npos) {
        const std::vector<std::string> before = splitLines(plaintext.substr(0, zero));
        const bool startsALine = zero == 0 || plaintext[zero - 1] == '\r' || plaintext[zero - 1] == '\n';
        const std::size_t index = before.size() - (startsALine ? 0 : 1);
        throw FirmwareError("firmware line " + std::to_string(index) +
                            ": zero byte inside the text (only zero bytes at the very end are padding)");
    }
    file.texts_ = splitLines(plaintext);
    if (file.texts_.empty()) {
        throw FirmwareError("firmware file is empty: it has no header line");
    }
    file.lines_.reserve(file.texts_.size());
    // Which line wrote each 16-bit address first: the boot loader gets no
    // extended addresses, so an image above 64 KiB would wrap around and
    // overwrite what it wrote before.
    constexpr std::uint32_t kUnwritten = 0xFFFFFFFFu;
    std::vector<std::uint32_t> writtenBy(0x10000, kUnwritten);
    for (std::size_t index = 0; index < file.texts_.size(); ++index) {
        try {
            const std::string& text = file.texts_[index];
            for (std::size_t position = 0; position < text.size(); ++position) {
                const auto character = static_cast<unsigned char>(text[position]);
                if (character < 0x20 || character > 0x7E) {
                    throw FirmwareError("character " + std::to_string(position + 1) + " (" +
                                        hexByteText(character) + ") is not printable ASCII");
                }
            }
            if (index == 0) {
                file.header_ = readHeader(text);
            }
            FirmwareLine line = classifyLine(text);
            if (line.isData) {
                const unsigned start = line.recordBytes[record_layout::kAddressHighIndex] << 8 |
                                       line.recordBytes[record_layout::kAddressLowIndex];
                for (unsigned offset = 0; offset < line.dataLength(); ++offset) {
                    const unsigned address = (start + offset) & 0xFFFFu;
                    if (writtenBy[address] != kUnwritten) {
                        throw FirmwareError("data record writes address " + addressText(address) +
                                            " again, which line " + std::to_string(writtenBy[address]) +
                                            " wrote already (no extended addresses: an image above 64 KiB "
                                            "wraps around)");
                    }
                    writtenBy[address] = static_cast<std::uint32_t>(index);
                }
                file.hasData_ = true;
            }
            file.lines_.push_back(std::move(line));
        } catch (const FirmwareError& error) {
            throw FirmwareError("firmware line " + std::to_string(index) + ": " + error.what());
        }
    }
    if (!file.hasData_) {
        throw FirmwareError("firmware file has no data record: there is nothing to write");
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
