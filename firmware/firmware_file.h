#pragma once
// A firmware file (*.sfw) made ready for the update: decrypted, split into
// lines, every line classified and converted, the header read. Everything the
// update will send is checked here, before the first exchange of the update,
// so a damaged file ends the command before any erase.
//
// Line numbers in error messages are the update's own line indices: from 0,
// the header line being line 0.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "cipher/txaes.h"
#include "firmware/firmware_header.h"
#include "firmware/firmware_key.h"
#include "firmware/firmware_line.h"

namespace ps::firmware {

// Firmware files are small (the boot loader addresses 64 KiB); a larger file
// is refused before it is read.
inline constexpr std::uintmax_t kMaxFirmwareFileSize = 16u * 1024u * 1024u;

// The plaintext's lines in file order. A line ends at CR, at LF or at CR LF;
// a break at the very end adds no empty line, an empty line between two
// breaks is kept; a zero byte ends the text (fromPlaintext allows zero bytes
// only as padding at the end). Blanks are kept.
std::vector<std::string> splitLines(std::string_view text);

// Where a line lies in its text, its line break left out.
struct LineSpan {
    std::size_t offset = 0;
    std::size_t length = 0;
};

class FirmwareFile {
public:
    // Reads `path` into memory (a regular file of at most
    // kMaxFirmwareFileSize bytes; anything else is refused before it is
    // read, so a FIFO never blocks), then decrypts and parses it as
    // fromEncrypted does. The plaintext exists in memory only. Throws
    // FirmwareError "firmware file <path> <reason>" when the file cannot be
    // read or is refused, and as fromEncrypted does.
    static FirmwareFile load(const std::filesystem::path& path, const FirmwareKey& key, cipher::TXAes& cipher);

    // Decrypts the bytes of a whole *.sfw file with `key` (key length set to
    // 16 on `cipher`) and parses the plaintext as fromPlaintext does. Throws
    // FirmwareError "firmware file <name> <reason>" when it is not a firmware
    // file for this key or is cut or padded, and fromPlaintext's errors.
    static FirmwareFile fromEncrypted(std::string_view encrypted, const FirmwareKey& key, cipher::TXAes& cipher,
                                      const std::string& name);

    // Splits, classifies and converts every line and reads the header from
    // line 0. Throws FirmwareError: "firmware file is empty" when there is no
    // line; "firmware line J: <reason>" for the first line that holds a zero
    // byte followed by anything but zero bytes (only trailing zero padding is
    // allowed), a character outside printable ASCII (line breaks aside), a
    // header pair that is not hexadecimal, a line classifyLine refuses, or a
    // data record that writes a 16-bit address an earlier record wrote
    // already; "firmware file has no data record" when no line writes
    // anything. A header without "@" is not an error here (the update ends
    // quietly on it).
    static FirmwareFile fromPlaintext(std::string_view plaintext);

    const FirmwareHeader& header() const { return header_; }
    std::size_t count() const { return lines_.size(); }
    std::string_view text(std::size_t index) const {
        return std::string_view(plaintext_).substr(spans_[index].offset, spans_[index].length);
    }
    const FirmwareLine& line(std::size_t index) const { return lines_[index]; }

private:
    FirmwareFile() = default;

    // The plaintext up to its zero padding, and its lines as spans: one
    // buffer for the whole text instead of one string per line.
    std::string plaintext_;
    std::vector<LineSpan> spans_;
    std::vector<FirmwareLine> lines_;
    FirmwareHeader header_;
    bool hasData_ = false;
};

}  // namespace ps::firmware
