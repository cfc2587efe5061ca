// The servo's simulated boot loader, spoken to with short requests as the
// firmware update frames them.

#include "sim/boot_loader.h"

#include <algorithm>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "common/open_values.h"
#include "exchange_helpers.h"
#include "sim/simulated_adapter.h"

namespace ps::sim {
namespace {

using test::blockRequest;
using test::roundTrip;
using test::payloadOf;
using test::shortRequest;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// Command bytes for the four boot loader requests. Each goes through shortRequest, so its payload
// starts at byte 3, after the byte count.
constexpr std::uint8_t kQuery = 128;
constexpr std::uint8_t kChallenge = 129;
constexpr std::uint8_t kLine = 130;
constexpr std::uint8_t kClose = 131;

// The query is accepted only with this exact pattern: the first test flips one bit of its fourth
// byte and gets acknowledgement 0.
std::vector<std::uint8_t> queryPattern() {
    return {open_values::kBootQueryPattern.begin(), open_values::kBootQueryPattern.end()};
}

// The closing payload is 22 bytes: the closing pattern first, then 0xFF up to the end.
std::vector<std::uint8_t> closingPayload() {
    std::vector<std::uint8_t> payload(22, 0xFF);
    std::copy(open_values::kClosingPattern.begin(), open_values::kClosingPattern.end(), payload.begin());
    return payload;
}

// Runs the challenge and returns the mask the host derives from it.
std::array<std::uint8_t, 22> challenge(SimulatedAdapter& adapter) {
    std::vector<std::uint8_t> host(22);
    for (std::size_t i = 0; i < host.size(); ++i) {
        // Host bytes are i*11+3 (3, 14, 25, ...). Any 22 bytes would do, since the mask is read
        // back from the reply rather than known in advance.
        host[i] = static_cast<std::uint8_t>(i * 11 + 3);
    }
    const auto reply = roundTrip(adapter, shortRequest(kChallenge, host));
    EXPECT_TRUE(reply);
    std::array<std::uint8_t, 22> mask{};
    // The mask is host XOR reply, byte by byte, with the reply's bytes starting at index 5.
    // Callers then XOR their line payloads with it.
    for (std::size_t i = 0; i < 22; ++i) {
        mask[i] = static_cast<std::uint8_t>(host[i] ^ (*reply)[5 + i]);
    }
    return mask;
}

// A 22-byte line payload: given bytes, then filler, masked.
std::vector<std::uint8_t> masked(std::vector<std::uint8_t> line, const std::array<std::uint8_t, 22>& mask) {
    // Pads to 22 bytes with 0x5E before masking, so a short erase line like {0x0A, a, b} still
    // travels as a full masked payload.
    line.resize(22, 0x5E);
    for (std::size_t i = 0; i < 22; ++i) {
        line[i] ^= mask[i];
    }
    return line;
}

// Builds a write line: marker 0x3A, data length, big-endian address, type 0, then the data. The
// length byte is taken as given, so a caller can claim more data than will travel.
std::vector<std::uint8_t> writeLine(std::uint8_t length, std::uint16_t address, const std::vector<std::uint8_t>& data) {
    std::vector<std::uint8_t> line(5 + data.size());
    line[0] = 0x3A;
    line[1] = length;
    line[2] = static_cast<std::uint8_t>(address >> 8);
    line[3] = static_cast<std::uint8_t>(address & 0xFF);
    line[4] = 0x00;
    std::copy(data.begin(), data.end(), line.begin() + 5);
    return line;
}

TEST(BootLoader, QueryWithThePatternAnswersVersionAndModel) {
    SimState state;
    state.bootloader.version = "V0.2";
    state.bootloader.model = {0x0B, 0x02};
    SimulatedAdapter adapter(state);

    const auto reply = roundTrip(adapter, shortRequest(kQuery, queryPattern()));
    ASSERT_TRUE(reply);
    // Byte 1 is the acknowledgement (1 accepted, 0 refused). The six payload bytes are the
    // four-character version followed by the two model bytes.
    EXPECT_EQ((*reply)[1], 1);
    EXPECT_EQ((*reply)[2], 0);
    EXPECT_THAT(payloadOf(*reply, 6), ElementsAre('V', '0', '.', '2', 0x0B, 0x02));

    std::vector<std::uint8_t> wrong = queryPattern();
    wrong[3] ^= 1;
    const auto refused = roundTrip(adapter, shortRequest(kQuery, wrong));
    ASSERT_TRUE(refused);
    EXPECT_EQ((*refused)[1], 0);
}

TEST(BootLoader, UnmasksEraseAndWriteLinesAndAnswersLikeTheServo) {
    SimulatedAdapter adapter;
    const auto mask = challenge(adapter);

    // A line starting with 0x0A is an erase. The answer to it is 0x55 at byte 5, and its two
    // following bytes land as one entry in firmware.erased.
    const auto erased = roundTrip(adapter, shortRequest(kLine, masked({0x0A, 0x01, 0x02}, mask)));
    ASSERT_TRUE(erased);
    EXPECT_EQ((*erased)[1], 1);
    EXPECT_EQ((*erased)[5], 0x55);

    // A 16-byte record fills the 22 bytes exactly; its checksum is the servo's own.
    const std::vector<std::uint8_t> data{0x21, 0x46, 0x01, 0x36, 0x01, 0x21, 0x47, 0x01,
                                         0x36, 0x00, 0x7E, 0xFE, 0x09, 0xD2, 0x19, 0x01};
    const auto written = roundTrip(adapter, shortRequest(kLine, masked(writeLine(16, 0x0100, data), mask)));
    ASSERT_TRUE(written);
    // The checksum is 0x100 minus the low byte of length + address bytes + type + data: 16 + 1 + 0
    // + 0 + 943 = 960 = 0x3C0, low byte 0xC0, so 0x40.
    EXPECT_EQ((*written)[5], 0x40);

    const FirmwareState& firmware = adapter.state().firmware;
    EXPECT_THAT(firmware.erased, ElementsAre(ElementsAre(0x01, 0x02)));
    ASSERT_EQ(firmware.records.size(), 1u);
    EXPECT_EQ(firmware.records[0].address, 0x0100);
    EXPECT_EQ(firmware.records[0].type, 0);
    EXPECT_THAT(firmware.records[0].data, ElementsAreArray(data));
}

// Between the first line of an update and its closing exchange the servo has
// no application: identify, READ, WRITE and DEFAULT are refused while the
// boot loader still answers. The next update starts a new image.
TEST(BootLoader, InterruptedUpdateLeavesOnlyTheBootLoaderUntilAnUpdateCloses) {
    SimulatedAdapter adapter;
    // Sends the four application requests in the order the comment above names them and collects
    // each acknowledgement byte, or -1 where no reply came.
    const auto applicationAnswers = [&] {
        std::vector<int> acks;
        for (const link::Report& request : {blockRequest(138, 0, 4), blockRequest(205, 0, 59),
                                            blockRequest(203, 0, 1, {7}), blockRequest(90, 0, 1)}) {
            const auto reply = roundTrip(adapter, request);
            acks.push_back(reply ? (*reply)[1] : -1);
        }
        return acks;
    };
    // Copied before the update so the test can show that the refused write left the servo's block
    // untouched.
    const ServoBlock before = adapter.state().servo.block;
    auto mask = challenge(adapter);
    EXPECT_TRUE(adapter.state().firmware.complete) << "a challenge alone changes nothing";
    ASSERT_TRUE(roundTrip(adapter, shortRequest(kLine, masked({0x0A, 0x00, 0x01}, mask))));
    ASSERT_TRUE(roundTrip(adapter, shortRequest(kLine, masked(writeLine(1, 0x0010, {0x42}), mask))));

    // The erase and one write have gone through but no closing exchange has, so firmware.complete
    // turns false and stays so across the replug.
    adapter.unplug();  // the cable is pulled
    adapter.plug();
    EXPECT_FALSE(adapter.state().firmware.complete);
    EXPECT_THAT(applicationAnswers(), ElementsAre(0, 0, 0, 0));
    EXPECT_EQ(adapter.state().servo.block, before);
    const auto query = roundTrip(adapter, shortRequest(kQuery, queryPattern()));
    ASSERT_TRUE(query);
    EXPECT_EQ((*query)[1], 1);

    // After the replug a fresh challenge is run and its mask used for the new line.
    mask = challenge(adapter);
    ASSERT_TRUE(roundTrip(adapter, shortRequest(kLine, masked(writeLine(1, 0x0020, {0x43}), mask))));
    EXPECT_THAT(adapter.state().firmware.erased, ElementsAre()) << "the new image starts empty";
    EXPECT_THAT(adapter.state().firmware.records, ElementsAre(FirmwareRecord{0x0020, 0, {0x43}}));
    EXPECT_FALSE(adapter.state().firmware.complete);
    // Only the closing exchange sets complete again and lets the application requests be accepted.
    ASSERT_TRUE(roundTrip(adapter, shortRequest(kClose, closingPayload())));
    EXPECT_TRUE(adapter.state().firmware.complete);
    EXPECT_THAT(applicationAnswers(), ElementsAre(1, 1, 1, 1));
}

TEST(BootLoader, RecordLongerThanARequestIsStoredAsFarAsItArrived) {
    SimulatedAdapter adapter;
    const auto mask = challenge(adapter);
    std::vector<std::uint8_t> data(20);
    for (std::size_t i = 0; i < data.size(); ++i) {
        data[i] = static_cast<std::uint8_t>(i + 1);
    }
    std::vector<std::uint8_t> line = writeLine(20, 0x1234, data);
    // The line claims 20 data bytes but is cut to 22, and the 5 header bytes leave room for only
    // 17 data bytes.
    line.resize(22);  // only 22 bytes travel

    const auto reply = roundTrip(adapter, shortRequest(kLine, masked(line, mask)));

    ASSERT_TRUE(reply);
    // Received sum: 20 + 0x12 + 0x34 + 0 + (1+...+17) = 90 + 153 = 243 = 0xF3, so 0x100 - 0xF3 =
    // 0x0D. With all 20 bytes the sum would be 300, low byte 0x2C, giving 0xD4.
    EXPECT_EQ((*reply)[5], 0x0D) << "checksum of the 17 data bytes received, not of all 20 (0xD4)";
    ASSERT_EQ(adapter.state().firmware.records.size(), 1u);
    EXPECT_EQ(adapter.state().firmware.records[0].data.size(), 17u);
}

TEST(BootLoader, RefusesLinesWithoutChallengeOrWithAnUnknownMarker) {
    SimulatedAdapter adapter;
    std::array<std::uint8_t, 22> noMask{};
    // Sent before any challenge, this erase line is refused with acknowledgement 0.
    const auto early = roundTrip(adapter, shortRequest(kLine, masked({0x0A, 1, 2}, noMask)));
    ASSERT_TRUE(early);
    EXPECT_EQ((*early)[1], 0);

    const auto mask = challenge(adapter);
    // After a challenge, a correctly masked line whose leading byte is neither 0x0A nor 0x3A is
    // still refused.
    const auto unknown = roundTrip(adapter, shortRequest(kLine, masked({0x3B, 1, 2}, mask)));
    ASSERT_TRUE(unknown);
    EXPECT_EQ((*unknown)[1], 0);

    // Three raw bytes, neither padded nor masked, are refused as well. None of the three refused
    // lines adds an erase entry.
    const auto shortLine = roundTrip(adapter, shortRequest(kLine, {0x0A, 1, 2}));
    ASSERT_TRUE(shortLine);
    EXPECT_EQ((*shortLine)[1], 0);
    EXPECT_TRUE(adapter.state().firmware.erased.empty());
}

TEST(BootLoader, ClosingExchangeIsCountedAndEndsTheMask) {
    SimulatedAdapter adapter;
    const auto mask = challenge(adapter);

    const auto closed = roundTrip(adapter, shortRequest(kClose, closingPayload()));
    ASSERT_TRUE(closed);
    EXPECT_EQ((*closed)[1], 1);
    // The closing exchange increments firmware.closed, here from 0 to 1 on a new adapter.
    EXPECT_EQ(adapter.state().firmware.closed, 1);

    // The mask from before the close no longer opens a line.
    const auto after = roundTrip(adapter, shortRequest(kLine, masked({0x0A, 1, 2}, mask)));
    ASSERT_TRUE(after);
    EXPECT_EQ((*after)[1], 0);
}

TEST(BootLoader, WrongReplyGivesAWrongEraseAnswerAndAChecksumOffByOne) {
    SimState state;
    // The faults hit the first and second kLine requests, which are the erase and the write below.
    // The challenge is sent with a different command.
    state.faults = {{kLine, 1, FaultKind::WrongReply}, {kLine, 2, FaultKind::WrongReply}};
    SimulatedAdapter adapter(state);
    const auto mask = challenge(adapter);

    const auto erased = roundTrip(adapter, shortRequest(kLine, masked({0x0A, 0, 0}, mask)));
    const auto written =
        roundTrip(adapter, shortRequest(kLine, masked(writeLine(2, 0x0000, {0x01, 0x02}), mask)));

    ASSERT_TRUE(erased);
    ASSERT_TRUE(written);
    // WrongReply turns the erase answer 0x55 into 0x56 and adds one to the write's checksum.
    EXPECT_EQ((*erased)[5], 0x56);
    EXPECT_EQ((*written)[5], 0xFB + 1);  // 0x100 - (2 + 0 + 0 + 0 + 1 + 2) = 0xFB
}

TEST(BootLoader, AnswersNothingWithoutAServo) {
    SimulatedAdapter adapter;
    // With the servo unplugged the adapter still replies to each boot loader request, but every
    // reply carries acknowledgement 0.
    adapter.unplugServo();
    for (const auto& request : {shortRequest(kQuery, queryPattern()), shortRequest(kChallenge, std::vector<std::uint8_t>(22)),
                                shortRequest(kClose, closingPayload())}) {
        const auto reply = roundTrip(adapter, request);
        ASSERT_TRUE(reply);
        EXPECT_EQ((*reply)[1], 0) << "command " << int(request[1]);
    }
}

}  // namespace
}  // namespace ps::sim
