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
    try {
        action();
    } catch (const FirmwareError& error) {
        return error.what();
    }
    return "no error";
}

struct SplitCase {
    const char* name;
    std::string text;
    std::vector<std::string> lines;
};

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
        {"zero byte ends the text", std::string("a\nb\0c\nd", 7), {"a", "b"}},
        {"empty text", "", {}},
        {"a lone break", "\n", {""}},
    };
    for (const SplitCase& testCase : cases) {
        EXPECT_EQ(splitLines(testCase.text), testCase.lines) << testCase.name;
    }
}

struct HeaderCase {
    const char* line;
    std::uint8_t model0;
    std::uint8_t model1;
    const char* moduleName;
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
        const FirmwareHeader header = readHeader(testCase.line);
        EXPECT_THAT(header.model, ElementsAre(testCase.model0, testCase.model1)) << testCase.line;
        EXPECT_EQ(header.moduleName, testCase.moduleName) << testCase.line;
        EXPECT_EQ(header.hasMarker, testCase.hasMarker) << testCase.line;
    }
}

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
        EXPECT_EQ(errorOf([&line = line] { readHeader(line); }), message) << line;
    }
}

struct LineCase {
    const char* name;
    std::string text;
    bool isErase;
    std::vector<std::uint8_t> eraseArguments;
    bool isData;
    std::vector<std::uint8_t> recordBytes;
};

TEST(ClassifyLine, KindsAndBytes) {
    const std::vector<LineCase> cases = {
        {"erase line", "$0102", true, {0x01, 0x02}, false, {}},
        {"erase mark anywhere", "x0A0B$", true, {0x0A, 0x0B}, false, {}},
        {"data record, 4 bytes", ":0400100001020304E2", false, {}, true,
         {0x04, 0x00, 0x10, 0x00, 0x01, 0x02, 0x03, 0x04, 0xE2}},
        {"lower-case digits", ":0400100001020304e2", false, {}, true,
         {0x04, 0x00, 0x10, 0x00, 0x01, 0x02, 0x03, 0x04, 0xE2}},
        {"one trailing blank", ":0400100001020304E2 ", false, {}, true,
         {0x04, 0x00, 0x10, 0x00, 0x01, 0x02, 0x03, 0x04, 0xE2}},
        {"record mark anywhere", "x0400100001020304E2:", false, {}, true,
         {0x04, 0x00, 0x10, 0x00, 0x01, 0x02, 0x03, 0x04, 0xE2}},
        {"empty data record", ":00123400BA", false, {}, true, {0x00, 0x12, 0x34, 0x00, 0xBA}},
        {"end of file record", ":00000001FF", false, {}, false, {}},
        {"extended linear address", ":020000040000FA", false, {}, false, {}},
        {"start address record", ":0400000500000000F7", false, {}, false, {}},
        {"empty line", "", false, {}, false, {}},
        {"plain text", "hello world", false, {}, false, {}},
        {"type 00 without a record mark", "x04001000", false, {}, false, {}},
        {"header line", "@0A01SVA-1509", false, {}, false, {}},
    };
    for (const LineCase& testCase : cases) {
        const FirmwareLine line = classifyLine(testCase.text);
        EXPECT_EQ(line.isErase, testCase.isErase) << testCase.name;
        if (testCase.isErase) {
            EXPECT_THAT(line.eraseArguments, ElementsAreArray(testCase.eraseArguments)) << testCase.name;
        }
        EXPECT_EQ(line.isData, testCase.isData) << testCase.name;
        EXPECT_EQ(line.recordBytes, testCase.recordBytes) << testCase.name;
    }
}

TEST(ClassifyLine, SixteenByteRecordHasLength16AndItsLastPairAsChecksum) {
    const std::string text = ":10010000214601360121470136007EFE09D2190140";
    const FirmwareLine line = classifyLine(text);
    ASSERT_TRUE(line.isData);
    EXPECT_EQ(line.recordBytes.size(), 21u);
    EXPECT_EQ(line.dataLength(), 16);
    EXPECT_EQ(line.expectedChecksum(), 0x40);
}

TEST(ClassifyLine, LineThatIsEraseAndDataKeepsBoth) {
    // "$" at character 1 is outside every pair; the ":" at the end is the
    // odd last character.
    const FirmwareLine line = classifyLine("$0400100001020304E2:");
    EXPECT_TRUE(line.isErase);
    EXPECT_THAT(line.eraseArguments, ElementsAre(0x04, 0x00));
    EXPECT_TRUE(line.isData);
    EXPECT_EQ(line.expectedChecksum(), 0xE2);
}

std::string dataRecord(int dataLength) {
    return testing::dataRecord(0, dataLength);
}

struct RefusedCase {
    const char* name;
    std::string badLine;
    std::string reason;
};

TEST(FirmwareFileFromPlaintext, RefusesTheFirstMalformedLineNamingItAndWhy) {
    const std::vector<RefusedCase> cases = {
        {"erase argument not hexadecimal", "$G102", "'$G1' is not a valid integer value"},
        {"dollar sign alone", "$", "'$' is not a valid integer value"},
        {"record pair not hexadecimal", ":0400100001Z20304E2", "'$Z2' is not a valid integer value"},
        {"fewer data bytes than announced", ":04001000010203E2",
         "record length byte announces 4 data bytes, but the line holds 8 record bytes instead of 9"},
        {"more data bytes than announced", ":040010000102030405DD",
         "record length byte announces 4 data bytes, but the line holds 10 record bytes instead of 9"},
        {"checksum wrong", ":0400100001020304E3", "record checksum 0xe3 does not match its bytes (0xe2 expected)"},
        {"17 data bytes", dataRecord(17), "record longer than 16 data bytes"},
        {"58 data bytes", dataRecord(58), "record longer than 16 data bytes"},
        {"longer than 127 characters", dataRecord(63), "data line longer than 127 characters (137)"},
        {"two trailing blanks", ":0400100001020304E2  ", "'$  ' is not a valid integer value"},
    };
    for (const RefusedCase& testCase : cases) {
        const std::string plaintext = "@0A01SVA-1509\r\n$0000\r\n" + dataRecord(16) + "\r\n" + testCase.badLine +
                                      "\r\n" + dataRecord(4) + "\r\n";
        EXPECT_EQ(errorOf([&] { FirmwareFile::fromPlaintext(plaintext); }), "firmware line 3: " + testCase.reason)
            << testCase.name;
    }
}

TEST(FirmwareFileFromPlaintext, AcceptsTheLargestRecordAndCountsEveryLine) {
    const FirmwareFile file = FirmwareFile::fromPlaintext("@0A01SVA-1509\n\n$0102\n" + dataRecord(16) +
                                                          "\n:00000001FF\n" + dataRecord(0));
    ASSERT_EQ(file.count(), 6u);
    EXPECT_TRUE(file.header().hasMarker);
    EXPECT_EQ(file.header().moduleName, "SVA-1509");
    EXPECT_TRUE(file.line(2).isErase);
    EXPECT_EQ(file.line(3).dataLength(), 16);
    EXPECT_FALSE(file.line(4).isData);
    EXPECT_TRUE(file.line(5).isData);
    EXPECT_EQ(file.text(1), "");
}

TEST(FirmwareFileFromPlaintext, EmptyTextOrBadHeaderIsRefused) {
    EXPECT_EQ(errorOf([] { FirmwareFile::fromPlaintext(""); }), "firmware file is empty: it has no header line");
    EXPECT_EQ(errorOf([] { FirmwareFile::fromPlaintext(std::string("\0@0A01", 6)); }),
              "firmware file is empty: it has no header line");
    EXPECT_EQ(errorOf([] { FirmwareFile::fromPlaintext("@G101SVA\r\n$0000\r\n"); }),
              "firmware line 0: '$G1' is not a valid integer value");
}

TEST(FirmwareFileFromPlaintext, HeaderWithoutMarkerIsNoErrorHere) {
    const FirmwareFile file = FirmwareFile::fromPlaintext("#0A01SVA-1509\r\n$0000\r\n");
    EXPECT_FALSE(file.header().hasMarker);
    EXPECT_EQ(file.count(), 2u);
}

}  // namespace
}  // namespace ps::firmware
