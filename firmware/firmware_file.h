#pragma once
// A firmware file (*.sfw) made ready for the update: decrypted, split into
// lines, every line classified and converted, the header read. Everything the
// update will send is checked here, before the first exchange of the update,
// so a damaged file ends the command before any erase.
//
// Line numbers in error messages are the update's own line indices: from 0,
// the header line being line 0.

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "cipher/txaes.h"
#include "firmware/firmware_header.h"
#include "firmware/firmware_key.h"
#include "firmware/firmware_line.h"

namespace ps::firmware {

// The plaintext's lines in file order. A line ends at CR, at LF or at CR LF;
// a break at the very end adds no empty line, an empty line between two
// breaks is kept; a zero byte ends the text. Blanks are kept.
std::vector<std::string> splitLines(std::string_view text);

class FirmwareFile {
public:
    // Decrypts `path` with `key` (key length set to 16 on `cipher`) into a
    // TemporaryPlaintext, reads it and deletes it (also when anything fails),
    // then parses it as fromPlaintext does. Throws FirmwareError when the file
    // cannot be opened, is not a firmware file for this key, is cut or padded,
    // or any line is malformed (see fromPlaintext).
    static FirmwareFile load(const std::filesystem::path& path, const FirmwareKey& key, cipher::TXAes& cipher);

    // Splits, classifies and converts every line and reads the header from
    // line 0. Throws FirmwareError: "firmware file is empty" when there is no
    // line, "firmware line J: <reason>" for the first malformed line (a pair
    // that is not hexadecimal, in the header too; a data record refused by
    // classifyLine). A header without "@" is not an error here (the update
    // ends quietly on it).
    static FirmwareFile fromPlaintext(std::string_view plaintext);

    const FirmwareHeader& header() const { return header_; }
    std::size_t count() const { return lines_.size(); }
    const std::string& text(std::size_t index) const { return texts_[index]; }
    const FirmwareLine& line(std::size_t index) const { return lines_[index]; }

private:
    FirmwareFile() = default;

    std::vector<std::string> texts_;
    std::vector<FirmwareLine> lines_;
    FirmwareHeader header_;
};

}  // namespace ps::firmware
