// Every single-bit flip of an encrypted firmware file through the loader.
// The cipher has no integrity check: one flipped bit garbles a whole 16-byte
// block of plaintext (and flips one bit of the next). Whatever the flip, the
// loader must refuse the file, or give exactly the original requests, or
// differ only in the digits of an erase line or of the header, which the
// format cannot protect. A flip that loses, adds or changes a data record
// fails the test. The counts are printed.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "cipher/cipher_file_layout.h"
#include "cipher/txaes.h"
#include "firmware/firmware_error.h"
#include "firmware/firmware_file.h"
#include "firmware/firmware_key.h"
#include "hex_records.h"

namespace ps::firmware {
namespace {

namespace layout = cipher::file_layout;

// One request of the update, in file order: an erase (its two argument
// bytes) or a write (the record bytes).
struct Request {
    bool isErase = false;
    std::vector<std::uint8_t> bytes;
    bool operator==(const Request&) const = default;
};

struct Loaded {
    FirmwareHeader header;
    std::vector<Request> requests;
};

Loaded requestsOf(const FirmwareFile& file) {
    Loaded loaded{file.header(), {}};
    for (std::size_t index = 0; index < file.count(); ++index) {
        const FirmwareLine& line = file.line(index);
        if (line.isErase) loaded.requests.push_back({true, {line.eraseArguments.begin(), line.eraseArguments.end()}});
        if (line.isData) loaded.requests.push_back({false, line.recordBytes});
    }
    return loaded;
}

// The cipher file of `plaintext`, built in memory by the file layout.
std::string encrypted(const std::string& plaintext, const FirmwareKey& key) {
    cipher::TXAes aes;
    aes.SetKeyLen(static_cast<std::int32_t>(key.size()));
    std::vector<std::uint8_t> file(static_cast<std::size_t>(layout::cipherFileSize(static_cast<std::int64_t>(plaintext.size()))));
    cipher::AesBlock header = layout::makeHeader(static_cast<std::int32_t>(plaintext.size()));
    EXPECT_EQ(aes.AESEncBlk(header.data(), file.data(), key.data()), 1);
    std::vector<std::uint8_t> content(file.size() - layout::kContentOffset, 0);
    std::copy(plaintext.begin(), plaintext.end(), content.begin());
    EXPECT_TRUE(aes.AESEncBuf(content.data(), content.size(), file.data() + layout::kContentOffset, key.data(),
                              layout::kInitialVector.data()));
    return std::string(file.begin(), file.end());
}

struct FlipCounts {
    std::size_t refused = 0;
    std::size_t sameRequests = 0;
    std::size_t digitsOnly = 0;
};

// Flips every bit of `file` in turn; fails on a flip outside the three
// allowed outcomes (reported with the first few such flips).
FlipCounts flipEveryBit(const std::string& file, const FirmwareKey& key) {
    cipher::TXAes aes;
    const Loaded original = requestsOf(FirmwareFile::fromEncrypted(file, key, aes, "original"));
    FlipCounts counts;
    std::size_t lost = 0;
    std::string flipped = file;
    for (std::size_t bit = 0; bit < 8 * file.size(); ++bit) {
        const auto mask = static_cast<char>(1u << (bit % 8));
        flipped[bit / 8] = static_cast<char>(flipped[bit / 8] ^ mask);
        std::optional<Loaded> loaded;
        try {
            loaded = requestsOf(FirmwareFile::fromEncrypted(flipped, key, aes, "flipped"));
        } catch (const FirmwareError&) {
            ++counts.refused;
        }
        flipped[bit / 8] = file[bit / 8];
        if (!loaded) continue;

        const FirmwareHeader& header = loaded->header;
        const bool sameHeader = header.model == original.header.model &&
                                header.moduleName == original.header.moduleName &&
                                header.hasMarker == original.header.hasMarker;
        if (sameHeader && loaded->requests == original.requests) {
            ++counts.sameRequests;
            continue;
        }
        // Erases may differ in their arguments only; every write stays.
        bool digitsOnly = loaded->requests.size() == original.requests.size();
        for (std::size_t index = 0; digitsOnly && index < original.requests.size(); ++index) {
            const Request& was = original.requests[index];
            const Request& is = loaded->requests[index];
            digitsOnly = was.isErase == is.isErase && (was.isErase || was.bytes == is.bytes);
        }
        if (digitsOnly) {
            ++counts.digitsOnly;
        } else if (++lost <= 5) {
            ADD_FAILURE() << "byte " << bit / 8 << " bit " << bit % 8
                          << " flipped: accepted with other data records (" << loaded->requests.size()
                          << " requests instead of " << original.requests.size() << ")";
        }
    }
    EXPECT_EQ(lost, 0u) << "flips that lost, added or changed a data record";
    return counts;
}

void print(const char* name, std::size_t bits, const FlipCounts& counts) {
    std::printf("%s: %zu single-bit flips: %zu refused, %zu exactly the original requests, %zu only erase-line or "
                "header digits changed\n",
                name, bits, counts.refused, counts.sameRequests, counts.digitsOnly);
}

TEST(SingleBitFlips, NoFlipOfASmallFileChangesWhatIsWritten) {
    using testing::dataRecord;
    using testing::intelHexRecord;
    // Header, erase lines, data records of several lengths, an extended
    // address record, a comment and the end record: about 330 bytes.
    std::string plaintext = "@0A01SVA-1509\r\n$0000\r\n$0400\r\n" + dataRecord(0x0000, 16, 0x10) + "\r\n" +
                                  dataRecord(0x0010, 16, 0x40) + "\r\n" + dataRecord(0x0020, 8, 0x80) + "\r\n" +
                                  intelHexRecord(4, 0, {0x00, 0x00}) + "\r\n" + dataRecord(0x0400, 12, 0xA0) +
                                  "\r\n" + dataRecord(0x0410, 3, 0xF0) + "\r\nbuild 7\r\n$0800\r\n" +
                                  dataRecord(0x0800, 16, 0x01) + "\r\n:00000001FF\r\nend";
    // The last line break alone in the last block: a flip there garbles
    // only that byte, which may well stay harmless text.
    while (plaintext.size() % 16 != 0) plaintext += "-";
    plaintext += "\n";
    const std::string file = encrypted(plaintext, defaultFirmwareKey());
    ASSERT_GE(file.size(), 200u);
    ASSERT_LE(file.size(), 400u);
    const FlipCounts counts = flipEveryBit(file, defaultFirmwareKey());
    print("small .sfw", 8 * file.size(), counts);
    EXPECT_EQ(counts.refused + counts.sameRequests + counts.digitsOnly, 8 * file.size());
}

#ifdef PS_DEMO_SFW
// The demo firmware (about 92,000 flips) only on request: it takes seconds.
TEST(SingleBitFlips, NoFlipOfTheDemoFirmwareChangesWhatIsWritten) {
    if (std::getenv("PS_FLIP_DEMO") == nullptr) GTEST_SKIP() << "set PS_FLIP_DEMO=1 to flip every bit of demo.sfw";
    std::ifstream stream(PS_DEMO_SFW, std::ios::binary);
    ASSERT_TRUE(stream.is_open());
    const std::string file((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
    const FlipCounts counts = flipEveryBit(file, defaultFirmwareKey());
    print("demo.sfw", 8 * file.size(), counts);
}
#endif

}  // namespace
}  // namespace ps::firmware
