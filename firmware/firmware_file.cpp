#include "firmware/firmware_file.h"

#include <algorithm>
#include <array>
#include <bitset>
#include <cstdio>
#include <string>

#include "common/path_text.h"
#include "common/user_file.h"
#include "firmware/firmware_error.h"

namespace ps::firmware {

namespace {

// The reason a decryption result gives, or empty for success.
std::string decryptionProblem(int result) {
    // Each known code maps to the reason placed after the file name; an unknown code still yields
    // a non-empty reason carrying its number, so it is never taken for success.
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

// Lowercase two-digit form for a character's byte, e.g. 9 gives "0x09"; the eight-byte buffer
// holds the prefix, the digits and the terminator.
std::string hexByteText(unsigned value) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%.2x", value);
    return text;
}

// Uppercase four-digit form for a 16-bit address, e.g. 0x1A0 gives "0x01A0".
std::string addressText(unsigned address) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%.4X", address);
    return text;
}

// What a character is to the line scan. Zero bytes never reach it.
enum class CharacterKind : std::uint8_t { Printable, LineBreak, Unprintable };

// Built at compile time so the scan costs one lookup per byte: CR and LF break lines, 0x20 to 0x7E
// pass, and everything else, tab, DEL and bytes from 0x80 up included, counts as unprintable.
constexpr std::array<CharacterKind, 256> kCharacterKinds = [] {
    std::array<CharacterKind, 256> kinds{};
    for (std::size_t character = 0; character < kinds.size(); ++character) {
        kinds[character] = character == '\r' || character == '\n'        ? CharacterKind::LineBreak
                           : character >= 0x20 && character <= 0x7E ? CharacterKind::Printable
                                                                    : CharacterKind::Unprintable;
    }
    return kinds;
}();

struct LineScan {
    std::vector<LineSpan> spans;
    // The offset of the text's first character that is neither printable
    // ASCII nor a line break, or npos.
    std::size_t firstUnprintable = std::string_view::npos;
};

// One pass over a text without zero bytes: its lines (a line ends at CR, at
// LF or at CR LF; a break at the very end adds no empty line) and its first
// unprintable character.
LineScan scanLines(std::string_view text) {
    LineScan scan;
    // Records are about 45 characters long.
    scan.spans.reserve(text.size() / 32 + 1);
    std::size_t position = 0;
    std::size_t lineStart = 0;
    // Printable and unprintable characters only advance; a break closes the current line. CR LF is
    // consumed as one break, so "A\r\nB\n" gives the spans {0,1} and {3,1}, while "A\r\r\nB" keeps
    // an empty span {2,0} between its two breaks.
    while (position < text.size()) {
        const CharacterKind kind = kCharacterKinds[static_cast<unsigned char>(text[position])];
        if (kind == CharacterKind::Printable) {
            ++position;
            continue;
        }
        if (kind == CharacterKind::Unprintable) {
            // Only the earliest offset is kept; later unprintable characters are walked past so
            // the line spans stay complete.
            scan.firstUnprintable = std::min(scan.firstUnprintable, position);
            ++position;
            continue;
        }
        scan.spans.push_back({lineStart, position - lineStart});
        if (text[position] == '\r') {
            ++position;
        }
        // The bounds check covers a CR as the text's last byte.
        if (position < text.size() && text[position] == '\n') {
            ++position;
        }
        lineStart = position;
    }
    // A last line without a break still counts; a text ending in a break leaves lineStart at its
    // end and adds nothing.
    if (lineStart < text.size()) {
        scan.spans.push_back({lineStart, text.size() - lineStart});
    }
    return scan;
}

// The line that wrote `address` (its one data record covering it).
std::size_t firstWriter(const std::vector<FirmwareLine>& lines, unsigned address) {
    // Only lines already stored are searched, and lines_ holds one entry per line, so the index
    // returned is the line number. The masked difference covers records that wrap past 0xFFFF:
    // start 0xFFF8 with 16 data bytes covers 0x0002, since (0x0002 - 0xFFF8) & 0xFFFF is 10.
    for (std::size_t index = 0; index < lines.size(); ++index) {
        const FirmwareLine& line = lines[index];
        if (!line.isData) continue;
        const unsigned start = line.recordBytes[record_layout::kAddressHighIndex] << 8 |
                               line.recordBytes[record_layout::kAddressLowIndex];
        if (((address - start) & 0xFFFFu) < line.dataLength()) return index;
    }
    return lines.size();
}

}  // namespace

std::vector<std::string> splitLines(std::string_view text) {
    // Everything from the first zero byte on is dropped here, with no check of what follows it.
    const std::size_t end = text.find('\0');
    if (end != std::string_view::npos) {
        text = text.substr(0, end);
    }
    std::vector<std::string> lines;
    for (const LineSpan& span : scanLines(text).spans) {
        lines.emplace_back(text.substr(span.offset, span.length));
    }
    return lines;
}

FirmwareFile FirmwareFile::fromPlaintext(std::string_view plaintext) {
    FirmwareFile file;
    // A zero byte may only pad the end: one inside the text is a garbled
    // block, and ending the text there would drop every line after it.
    const std::size_t zero = plaintext.find('\0');
    if (zero != std::string_view::npos && plaintext.find_first_not_of('\0', zero) != std::string_view::npos) {
        const std::size_t before = scanLines(plaintext.substr(0, zero)).spans.size();
        const bool startsALine = zero == 0 || plaintext[zero - 1] == '\r' || plaintext[zero - 1] == '\n';
        const std::size_t index = before - (startsALine ? 0 : 1);
        throw FirmwareError("firmware line " + std::to_string(index) +
                            ": zero byte inside the text (only zero bytes at the very end are padding)");
    }
    // With npos the whole text is kept; otherwise only trailing zeros are cut, since any other
    // zero threw above. The file owns this copy, so the spans and text() stay valid as long as the
    // file does.
    file.plaintext_ = plaintext.substr(0, zero);
    LineScan scan = scanLines(file.plaintext_);
    file.spans_ = std::move(scan.spans);
    if (file.spans_.empty()) {
        throw FirmwareError("firmware file is empty: it has no header line");
    }
    file.lines_.reserve(file.spans_.size());
    // Which 16-bit addresses a data record wrote: the boot loader gets no
    // extended addresses, so an image above 64 KiB would wrap around and
    // overwrite what it wrote before.
    std::bitset<0x10000> written;
    for (std::size_t index = 0; index < file.spans_.size(); ++index) {
        try {
            const LineSpan& span = file.spans_[index];
            const std::string_view text = file.text(index);
            // firstUnprintable is the earliest bad offset in the whole text and breaks are never
            // unprintable, so the first line whose end lies past it holds it; position is its
            // offset in the line, reported 1-based.
            if (scan.firstUnprintable < span.offset + span.length) {
                const std::size_t position = scan.firstUnprintable - span.offset;
                throw FirmwareError("character " + std::to_string(position + 1) + " (" +
                                    hexByteText(static_cast<unsigned char>(text[position])) +
                                    ") is not printable ASCII");
            }
            if (index == 0) {
                file.header_ = readHeader(text);
            }
            FirmwareLine line = classifyLine(text);
            if (line.isData) {
                const unsigned start = line.recordBytes[record_layout::kAddressHighIndex] << 8 |
                                       line.recordBytes[record_layout::kAddressLowIndex];
                // Each byte's address is masked to 16 bits, so a record starting at 0xFFF8 wraps
                // onto 0x0000 and collides with anything written there.
                for (unsigned offset = 0; offset < line.dataLength(); ++offset) {
                    const unsigned address = (start + offset) & 0xFFFFu;
                    if (written[address]) {
                        throw FirmwareError("data record writes address " + addressText(address) +
                                            " again, which line " + std::to_string(firstWriter(file.lines_, address)) +
                                            " wrote already (no extended addresses: an image above 64 KiB "
                                            "wraps around)");
                    }
                    written[address] = true;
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
    // The key length is set from the key itself before each decryption, whatever length the
    // passed-in cipher held before.
    cipher.SetKeyLen(static_cast<std::int32_t>(key.size()));
    const std::string problem = decryptionProblem(cipher.AESDecData(
        reinterpret_cast<const std::uint8_t*>(encrypted.data()), encrypted.size(), plaintext, key.data()));
    if (!problem.empty()) {
        throw FirmwareError("firmware file " + name + " " + problem);
    }
    // The decrypted bytes are only viewed as text; fromPlaintext copies what it keeps, so the
    // local vector may go when this returns.
    return fromPlaintext(std::string_view(reinterpret_cast<const char*>(plaintext.data()), plaintext.size()));
}

FirmwareFile FirmwareFile::load(const std::filesystem::path& path, const FirmwareKey& key, cipher::TXAes& cipher) {
    std::string encrypted;
    try {
        // Errors from the read are rethrown as FirmwareError with the path in front, so callers
        // catch one exception type.
        encrypted = files::readRegularFile(path, kMaxFirmwareFileSize);
    } catch (const files::UserFileError& error) {
        throw FirmwareError("firmware file " + pathText(path) + " " + error.what());
    }
    return fromEncrypted(encrypted, key, cipher, pathText(path));
}

}  // namespace ps::firmware
