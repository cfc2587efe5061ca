// The firmware plaintext: line splitting, the header line, line kinds and
// record bytes, and the checks that refuse a line before anything is sent.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "firmware/firmware_error.h"
#include "firmware/firmware_file.h"
#include "firmware/firmware_header.h"
#include "firmware/firmware_line.h"
#include "hex_records.h"

namespace ps::firmware {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// The message of the FirmwareError `action` throws, or "no error".
template <typename Action>
std::string errorOf(Action action) {
    // Only FirmwareError is caught, so any other exception escapes and fails the test on its own
    // instead of being compared as a message.
    try {
        action();
    } catch (const FirmwareError& error) {
        // what() is the whole text the tests compare, including any "firmware line N: " prefix.
        return error.what();
    }
    // Returning a sentinel instead of throwing lets an accepted input show up as a plain message
    // mismatch in EXPECT_EQ.
    return "no error";
}

// One splitLines case: a label printed on failure, the input text, and the exact lines expected
// back.
struct SplitCase {
    const char* name;
    std::string text;
    std::vector<std::string> lines;
};

// CR, LF and CRLF each end a line, but only CR followed by LF counts as one break, so LF then CR
// gives an empty line between. A final break closes the last line without starting a new one, so
// "\n" alone yields one empty line. Text after the first zero byte is dropped.
TEST(SplitLines, BreaksAtCrLfAndCrLfAndStopsAtZero) {
    const std::vector<SplitCase> cases = {
        {"crlf", "a\r\nb\r\n", {"a", "b"}},
        {"lf", "a\nb\n", {"a", "b"}},
        {"cr", "a\rb\r", {"a", "b"}},
        {"mixed breaks", "a\nb\rc\r\nd", {"a", "b", "c", "d"}},
        {"no final break", "a\r\nlast", {"a", "last"}},
        {"empty line between lf", "a\n\nb", {"a", "", "b"}},
        {"cr then crlf is two breaks", "a\r\r\nb", {"a", "", "b"}},
        {"lf then cr is two breaks", "a\n\rb", {"a", "", "b"}},
        {"blanks kept", "  x y  \n", {"  x y  "}},
        {"zero byte ends the text", std::string("a\nb\0c\nd", 7), {"a", "b"}},  // fromPlaintext refuses it
        {"empty text", "", {}},
        {"a lone break", "\n", {""}},
    };
    for (const SplitCase& testCase : cases) {
        EXPECT_EQ(splitLines(testCase.text), testCase.lines) << testCase.name;
    }
}

// One header case: the line, plus the two model bytes, module name and marker flag that readHeader
// must report.
struct HeaderCase {
    const char* line;
    std::uint8_t model0;
    std::uint8_t model1;
    // Blanks are removed and the name stops after eight characters, so "SV 12 AB" gives "SV12AB"
    // and "ABCDEFGHIJK" gives "ABCDEFGH"; letter case is kept.
    const char* moduleName;
    // Set when "@" occurs anywhere in the line. The first character is skipped for the model
    // either way, so "X0A01..." and "#0A01..." still yield 0x0A, 0x01.
    bool hasMarker;
};

TEST(FirmwareHeader, ReadsModelNameAndMarkerAnywhere) {
    const std::vector<HeaderCase> cases = {
        {"@0A01SV 12 AB", 0x0A, 0x01, "SV12AB", true},
        {"X0A01SV 12 AB@", 0x0A, 0x01, "SV12AB", true},
        {"@0a1fsva-1509", 0x0A, 0x1F, "sva-1509", true},
        {"@0A01ABCDEFGHIJK", 0x0A, 0x01, "ABCDEFGH", true},
        {"@FF00", 0xFF, 0x00, "", true},
        {"@0A01AB", 0x0A, 0x01, "AB", true},
        {"#0A01SVA-1509", 0x0A, 0x01, "SVA-1509", false},
        {"@0A0", 0x0A, 0x00, "", true},  // a single digit is still a number
    };
    for (const HeaderCase& testCase : cases) {
        // The model comes from the two hexadecimal pairs after the first character. A short second
        // pair such as "0" in "@0A0" still converts, giving 0x00.
        const FirmwareHeader header = readHeader(testCase.line);
        EXPECT_THAT(header.model, ElementsAre(testCase.model0, testCase.model1)) << testCase.line;
        EXPECT_EQ(header.moduleName, testCase.moduleName) << testCase.line;
        EXPECT_EQ(header.hasMarker, testCase.hasMarker) << testCase.line;
    }
}

// The error text quotes the pair with a "$" prefix, so an empty pair ("@0A" or "@") appears as
// '$'. The conversion runs even when the marker is missing.
TEST(FirmwareHeader, ModelPairThatIsNotHexadecimalIsTheConversionError) {
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"@G101SVA", "'$G1' is not a valid integer value"},
        {"@0AG1SVA", "'$G1' is not a valid integer value"},
        {"@ A01SVA", "'$ A' is not a valid integer value"},
        {"@0A", "'$' is not a valid integer value"},
        {"@", "'$' is not a valid integer value"},
        {"#G101SVA", "'$G1' is not a valid integer value"},  // no marker: converted all the same
    };
    for (const auto& [line, message] : cases) {
        // Structured bindings cannot be captured by a lambda before C++20, so the name is passed
        // in through an init-capture.
        EXPECT_EQ(errorOf([&line = line] { readHeader(line); }), message) << line;
    }
}

// One classifyLine case. eraseArguments is compared only for erase lines; recordBytes is always
// compared, so it must stay empty for every line that is not a data record.
struct LineCase {
    const char* name;
    std::string text;
    bool isErase;
    std::vector<std::uint8_t> eraseArguments;
    bool isData;
    std::vector<std::uint8_t> recordBytes;
};

TEST(ClassifyLine, KindsAndBytes) {
    // Only type-00 records starting with ":" are data. The other Intel HEX types, plain text,
    // headers and empty lines are neither erase nor data. The checksum E2 follows from the bytes
    // 04 00 10 00 01 02 03 04, which sum to 0x1E, and 0x100 - 0x1E = 0xE2.
    const std::vector<LineCase> cases = {
        {"erase line", "$0102", true, {0x01, 0x02}, false, {}},
        {"erase line, lower case and blanks after", "$0a0b   ", true, {0x0A, 0x0B}, false, {}},
        {"data record, 4 bytes", ":0400100001020304E2", false, {}, true,
         {0x04, 0x00, 0x10, 0x00, 0x01, 0x02, 0x03, 0x04, 0xE2}},
        {"lower-case digits", ":0400100001020304e2", false, {}, true,
         {0x04, 0x00, 0x10, 0x00, 0x01, 0x02, 0x03, 0x04, 0xE2}},
        {"one trailing blank", ":0400100001020304E2 ", false, {}, true,
         {0x04, 0x00, 0x10, 0x00, 0x01, 0x02, 0x03, 0x04, 0xE2}},
        {"two trailing blanks", ":0400100001020304E2  ", false, {}, true,
         {0x04, 0x00, 0x10, 0x00, 0x01, 0x02, 0x03, 0x04, 0xE2}},
        {"empty data record", ":00123400BA", false, {}, true, {0x00, 0x12, 0x34, 0x00, 0xBA}},
        {"end of file record", ":00000001FF", false, {}, false, {}},
        {"extended linear address", ":020000040000FA", false, {}, false, {}},
        {"start address record", ":0400000500000000F7", false, {}, false, {}},
        {"extended segment address", ":020000021000EC", false, {}, false, {}},
        {"start segment address", ":0400000300003800C1", false, {}, false, {}},
        {"empty line", "", false, {}, false, {}},
        {"plain text", "hello world", false, {}, false, {}},
        {"type 00 without a record mark", "x04001000", false, {}, false, {}},
        {"header line", "@0A01SVA-1509", false, {}, false, {}},
    };
    for (const LineCase& testCase : cases) {
        const FirmwareLine line = classifyLine(testCase.text);
        EXPECT_EQ(line.isErase, testCase.isErase) << testCase.name;
        // Erase arguments are the two bytes spelled by the four digits, e.g. "$0a0b   " gives
        // 0x0A, 0x0B, with the trailing blanks ignored.
        if (testCase.isErase) {
            EXPECT_THAT(line.eraseArguments, ElementsAreArray(testCase.eraseArguments)) << testCase.name;
        }
        EXPECT_EQ(line.isData, testCase.isData) << testCase.name;
        EXPECT_EQ(line.recordBytes, testCase.recordBytes) << testCase.name;
    }
}

// The length byte 0x10 announces 16 data bytes. With the length byte, two address bytes, the type
// byte and the checksum that makes 21 record bytes. dataLength reads the first byte and
// expectedChecksum the last.
TEST(ClassifyLine, SixteenByteRecordHasLength16AndItsLastPairAsChecksum) {
    const std::string text = ":10010000214601360121470136007EFE09D2190140";
    const FirmwareLine line = classifyLine(text);
    ASSERT_TRUE(line.isData);
    EXPECT_EQ(line.recordBytes.size(), 21u);
    EXPECT_EQ(line.dataLength(), 16);
    EXPECT_EQ(line.expectedChecksum(), 0x40);
}

// Local shorthand with the length first and the address defaulting to 0, so dataRecord(16) is a
// 16-byte record at 0x0000.
std::string dataRecord(int dataLength, std::uint16_t address = 0) {
    return testing::dataRecord(address, dataLength);
}

struct RefusedCase {
    const char* name;
    std::string badLine;
    std::string reason;
};

TEST(FirmwareFileFromPlaintext, RefusesTheFirstMalformedLineNamingItAndWhy) {
    // Shared prefix of every erase-line refusal; only the part after the colon differs.
    const std::string digitsOnly = "erase line must be \"$\" and four hexadecimal digits (blanks after them allowed): ";
    // Character positions count from 1 over the whole line, so in "$G102" the G is character 2. A
    // line starting with "$" is judged as an erase line even when it also holds ":". The
    // 127-character check comes before the 16-byte check: 58 data bytes make 1 + 2 * 62 = 125
    // characters and hit the byte limit, while 63 make 1 + 2 * 68 = 137 and hit the line limit.
    const std::vector<RefusedCase> cases = {
        {"erase argument not hexadecimal", "$G102", digitsOnly + "character 2 ('G') is not a hexadecimal digit"},
        {"dollar sign alone", "$", digitsOnly + "it has 0 characters after \"$\""},
        {"three erase digits", "$010", digitsOnly + "it has 3 characters after \"$\""},
        {"five erase digits", "$01023", digitsOnly + "it has 5 characters after \"$\""},
        {"text after the erase digits", "$0102 x", digitsOnly + "it has 6 characters after \"$\""},
        {"erase mark not first", "x0A0B$", digitsOnly + "it does not start with \"$\""},
        {"erase and record marks", "$0400100001020304E2:", digitsOnly + "it has 19 characters after \"$\""},
        {"record mark not first", "x0400100001020304E2:",
         "a line with \":\" must be an Intel HEX record, starting with \":\""},
        {"record pair not hexadecimal", ":0400100001Z20304E2", "record character 12 ('Z') is not a hexadecimal digit"},
        {"blank inside a record", ":04001000 1020304E2", "record character 10 (' ') is not a hexadecimal digit"},
        {"odd number of digits", ":0400100001020304E", "record has an odd number of hexadecimal digits (17)"},
        {"fewer bytes than framing", ":00000001", "record holds 4 bytes, fewer than the 5 every record has"},
        {"fewer data bytes than announced", ":04001000010203E2",
         "record length byte announces 4 data bytes, but the line holds 8 record bytes instead of 9"},
        {"more data bytes than announced", ":040010000102030405DD",
         "record length byte announces 4 data bytes, but the line holds 10 record bytes instead of 9"},
        {"checksum wrong", ":0400100001020304E3", "record checksum 0xe3 does not match its bytes (0xe2 expected)"},
        {"end of file with a wrong checksum", ":00000001FE", "record checksum 0xfe does not match its bytes (0xff expected)"},
        {"extended address with a wrong checksum", ":020000040000FB",
         "record checksum 0xfb does not match its bytes (0xfa expected)"},
        {"unknown record type", ":00000006FA", "record type 06 is not an Intel HEX record type (00 to 05)"},
        {"end of file with data", ":0100000100FE", "record of type 01 must hold 0 data bytes, not 1"},
        {"extended address of three bytes", ":03000004000000F9", "record of type 04 must hold 2 data bytes, not 3"},
        {"17 data bytes", dataRecord(17, 0x200), "record longer than 16 data bytes"},
        {"58 data bytes", dataRecord(58, 0x200), "record longer than 16 data bytes"},
        {"longer than 127 characters", dataRecord(63, 0x200), "record line longer than 127 characters (137)"},
        {"tab", "comment\tline", "character 8 (0x09) is not printable ASCII"},
        {"byte above ASCII", "comment \xe9", "character 9 (0xe9) is not printable ASCII"},
        {"delete character", "\x7f", "character 1 (0x7f) is not printable ASCII"},
        {"writes an address again", dataRecord(2, 0x000F),
         "data record writes address 0x000F again, which line 2 wrote already (no extended addresses: an image above "
         "64 KiB wraps around)"},
    };
    for (const RefusedCase& testCase : cases) {
        const std::string plaintext = "@0A01SVA-1509\r\n$0000\r\n" + dataRecord(16) + "\r\n" + testCase.badLine +
                                      "\r\n" + dataRecord(4, 0x100) + "\r\n";
        EXPECT_EQ(errorOf([&] { FirmwareFile::fromPlaintext(plaintext); }), "firmware line 3: " + testCase.reason)
            << testCase.name;
    }
}

// With faults on several lines the first of them is named, whatever the
// kinds of fault; a line's first unprintable character is named.
TEST(FirmwareFileFromPlaintext, NamesTheFirstFaultyLineAmongSeveral) {
    const std::string header = "@0A01SVA-1509\r\n" + dataRecord(4) + "\r\n";
    const std::string badChecksum = ":0400100001020304E3";
    const std::vector<std::pair<std::string, std::string>> cases = {
        {header + badChecksum + "\r\n" + dataRecord(4, 0x100) + "\r\nx\ty\r\n",
         "firmware line 2: record checksum 0xe3 does not match its bytes (0xe2 expected)"},
        {header + "x\ty\r\n" + badChecksum + "\r\n", "firmware line 2: character 2 (0x09) is not printable ASCII"},
        {header + "ab\x01\x02\r\n\x03\r\n", "firmware line 2: character 3 (0x01) is not printable ASCII"},
        {header + "\r\n\r\n\x80\r", "firmware line 4: character 1 (0x80) is not printable ASCII"},
    };
    for (const auto& [plaintext, message] : cases) {
        EXPECT_EQ(errorOf([&plaintext = plaintext] { FirmwareFile::fromPlaintext(plaintext); }), message);
    }
}

// An image above 64 KiB loses its extended addresses on the way to the boot
// loader: accepted while its records stay apart, refused where they collide,
// also when a record runs over the top of the address space.
TEST(FirmwareFileFromPlaintext, AddressesMustStayDistinctAfterTheCut) {
    const std::string header = "@0A01SVA-1509\n";
    // The two 16-byte records at 0x0000 and 0x0010 sit under different extended addresses and stay
    // apart after the cut, as does the single byte at 0xFFFF. count() is 6 because every line
    // counts, header and extended address records included.
    const std::string distinct = header + ":020000040000FA\n" + dataRecord(16, 0x0000) + "\n:020000040001F9\n" +
                                 dataRecord(16, 0x0010) + "\n" + dataRecord(1, 0xFFFF) + "\n";
    EXPECT_EQ(FirmwareFile::fromPlaintext(distinct).count(), 6u);

    const std::string aliased = header + dataRecord(16, 0x0000) + "\n:020000040001F9\n" + dataRecord(2, 0x000E);
    EXPECT_EQ(errorOf([&] { FirmwareFile::fromPlaintext(aliased); }),
              "firmware line 3: data record writes address 0x000E again, which line 1 wrote already (no extended "
              "addresses: an image above 64 KiB wraps around)");
    const std::string wrapping = header + dataRecord(1, 0x0001) + "\n" + dataRecord(4, 0xFFFE);
    EXPECT_EQ(errorOf([&] { FirmwareFile::fromPlaintext(wrapping); }),
              "firmware line 2: data record writes address 0x0001 again, which line 1 wrote already (no extended "
              "addresses: an image above 64 KiB wraps around)");
    // Empty records write nothing, wherever they point.
    EXPECT_EQ(FirmwareFile::fromPlaintext(header + dataRecord(4) + "\n" + dataRecord(0) + "\n" + dataRecord(0)).count(),
              4u);
}

// Zero bytes are accepted only as one unbroken run at the very end. A zero followed by any other
// character, even a line break, refuses the line that holds it.
TEST(FirmwareFileFromPlaintext, ZeroBytesOnlyAsTrailingPadding) {
    const std::string record = dataRecord(4);
    // Trailing zeros form no line at all, so only the header and the record are counted, also when
    // a break comes before them.
    EXPECT_EQ(FirmwareFile::fromPlaintext("@0A01SVA\r\n" + record + std::string(7, '\0')).count(), 2u);
    EXPECT_EQ(FirmwareFile::fromPlaintext("@0A01SVA\r\n" + record + "\r\n" + std::string(1, '\0')).count(), 2u);
    const std::vector<std::pair<std::string, std::string>> cases = {
        {std::string("\0@0A01", 6), "firmware line 0"},
        {"@0A01SVA\r\n" + record + std::string("\0x", 2), "firmware line 1"},
        {"@0A01SVA\r\n" + record + "\r\n" + std::string("\0\0\r\n", 4), "firmware line 2"},
        {"@0A01SVA\r\n" + record.substr(0, 5) + std::string(1, '\0') + record.substr(5), "firmware line 1"},
    };
    for (const auto& [text, where] : cases) {
        EXPECT_EQ(errorOf([&text = text] { FirmwareFile::fromPlaintext(text); }),
                  where + ": zero byte inside the text (only zero bytes at the very end are padding)")
            << where;
    }
}

TEST(FirmwareFileFromPlaintext, AcceptsTheLargestRecordAndCountsEveryLine) {
    // Six lines in all: header, an empty line, an erase line, a 16-byte record, an end-of-file
    // record and an empty data record at 0x10.
    const FirmwareFile file = FirmwareFile::fromPlaintext("@0A01SVA-1509\n\n$0102\n" + dataRecord(16) +
                                                          "\n:00000001FF\n" + dataRecord(0, 0x10));
    ASSERT_EQ(file.count(), 6u);
    EXPECT_TRUE(file.header().hasMarker);
    EXPECT_EQ(file.header().moduleName, "SVA-1509");
    EXPECT_TRUE(file.line(2).isErase);
    EXPECT_EQ(file.line(3).dataLength(), 16);
    EXPECT_FALSE(file.line(4).isData);
    EXPECT_TRUE(file.line(5).isData);
    EXPECT_EQ(file.text(1), "");
}

TEST(FirmwareFileFromPlaintext, EmptyTextBadHeaderOrNoDataRecordIsRefused) {
    EXPECT_EQ(errorOf([] { FirmwareFile::fromPlaintext(""); }), "firmware file is empty: it has no header line");
    // Thirty-two zero bytes are all padding, so the text counts as empty rather than as a
    // zero-byte fault.
    EXPECT_EQ(errorOf([] { FirmwareFile::fromPlaintext(std::string(32, '\0')); }),
              "firmware file is empty: it has no header line");
    // A plain text line and an end-of-file record are accepted here, but neither counts as a data
    // record.
    EXPECT_EQ(errorOf([] { FirmwareFile::fromPlaintext("@0A01SVA\r\n$0000\r\n:00000001FF\r\ntext\r\n"); }),
              "firmware file has no data record: there is nothing to write");
    EXPECT_EQ(errorOf([] { FirmwareFile::fromPlaintext("@G101SVA\r\n$0000\r\n"); }),
              "firmware line 0: '$G1' is not a valid integer value");
}

// A missing "@" marker only clears hasMarker; fromPlaintext still accepts the file.
TEST(FirmwareFileFromPlaintext, HeaderWithoutMarkerIsNoErrorHere) {
    const FirmwareFile file = FirmwareFile::fromPlaintext("#0A01SVA-1509\r\n$0000\r\n" + dataRecord(1));
    EXPECT_FALSE(file.header().hasMarker);
    EXPECT_EQ(file.count(), 3u);
}

}  // namespace
}  // namespace ps::firmware
