// Framing of the adapter exchanges, checked on the reports the simulated
// adapter received and on what it answered.

#include "link/report_transport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "sim/sim_event.h"
#include "sim_link_fixture.h"

namespace ps::link {
namespace {

using sim::SimEvent;
using test::SimLink;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// One expected request of a block transfer: the start address and byte count its header must
// carry.
struct Chunk {
    std::uint16_t address;
    std::uint8_t length;
};

// A transfer run both as read and as write, with the chunks it must be split into; a chunk holds
// at most 59 bytes and starts where the previous one ended, e.g. address 20 and length 60 give
// 20+59 = 79 for a second chunk of one byte.
struct BlockCase {
    const char* name;
    std::uint16_t address;
    std::uint16_t length;
    std::vector<Chunk> chunks;
};

// Empty expects no exchange at all; 59 is the largest single chunk and 60 the smallest length
// needing two; 95 bytes from 0 give 59 and then 36 starting at offset 59.
const BlockCase kBlockCases[] = {
    {"Empty", 0, 0, {}},
    {"ConfigRecordSized", 0, 32, {{0, 32}}},
    {"OneFullChunk", 0, 59, {{0, 59}}},
    {"OneByteOver", 20, 60, {{20, 59}, {79, 1}}},
    {"WholeBlock", 0, 95, {{0, 59}, {59, 36}}},
};

class BlockFraming : public ::testing::TestWithParam<BlockCase> {};

// Every chunk: a 25 ms pause, then one request, then one reply.
void expectChunkSequence(const std::vector<SimEvent>& events, Command command, const std::vector<Chunk>& chunks) {
    // Three events per chunk, so a case without chunks requires that nothing reached the adapter;
    // ASSERT keeps the loop from indexing past the end.
    ASSERT_EQ(events.size(), chunks.size() * 3);
    for (std::size_t i = 0; i < chunks.size(); ++i) {
        const SimEvent& pause = events[i * 3];
        const SimEvent& request = events[i * 3 + 1];
        const SimEvent& reply = events[i * 3 + 2];
        EXPECT_EQ(pause.kind, SimEvent::Kind::Pause);
        EXPECT_EQ(pause.pause, std::chrono::milliseconds(25));
        // ASSERT, because the header check below reads this event's report.
        ASSERT_EQ(request.kind, SimEvent::Kind::Request);
        // Only the five header bytes: report id 4, command byte, address high then low byte, chunk
        // length; the callers check the payload.
        EXPECT_THAT(std::vector<std::uint8_t>(request.report.begin(), request.report.begin() + 5),
                    ElementsAre(4, static_cast<std::uint8_t>(command), chunks[i].address >> 8,
                                chunks[i].address & 0xFF, chunks[i].length))
            << "chunk " << i;
        EXPECT_EQ(reply.kind, SimEvent::Kind::Reply);
    }
}

TEST_P(BlockFraming, ReadSplitsIntoChunksAndCopiesEachPayload) {
    const BlockCase& param = GetParam();
    SimLink link;
    // One byte beyond the requested length, preset to 0xEE, shows a copy that overruns the length;
    // for Empty the read must also return true with no exchange.
    std::vector<std::uint8_t> buffer(param.length + 1, 0xEE);

    EXPECT_TRUE(link.transport.ReadBlock(Command::ReadParameters, param.address, buffer.data(), param.length));

    expectChunkSequence(link.adapter.events(), Command::ReadParameters, param.chunks);
    const auto& block = link.adapter.state().servo.block;
    // The simulated servo block is the reference: the buffer must hold exactly its bytes from the
    // requested address on.
    EXPECT_TRUE(std::equal(buffer.begin(), buffer.begin() + param.length, block.begin() + param.address));
    EXPECT_EQ(buffer[param.length], 0xEE) << "wrote past the requested length";
}

TEST_P(BlockFraming, WriteSplitsIntoChunksAndSendsEachPayload) {
    const BlockCase& param = GetParam();
    SimLink link;
    std::vector<std::uint8_t> data(param.length);
    // Counting up from 0x40 makes each payload byte distinct, so a chunk sent from a wrong offset
    // cannot match; 95 bytes reach only 0x9E, without wrapping.
    std::iota(data.begin(), data.end(), std::uint8_t{0x40});
    // Kept so that only the written range may differ afterward.
    const sim::ServoBlock before = link.adapter.state().servo.block;

    EXPECT_TRUE(link.transport.WriteBlock(Command::WriteParameters, param.address, data.data(), param.length));

    expectChunkSequence(link.adapter.events(), Command::WriteParameters, param.chunks);
    std::size_t sent = 0;
    // Each request carries its length in byte 4 and its payload from byte 5; summing the lengths
    // in order checks that the chunks cover the data in sequence, with no gap or overlap.
    for (const link::Report& request : link.adapter.requests()) {
        const std::uint8_t length = request[4];
        EXPECT_TRUE(std::equal(request.begin() + 5, request.begin() + 5 + length, data.begin() + sent));
        sent += length;
    }
    EXPECT_EQ(sent, param.length);
    // Bytes outside the written range must be unchanged, e.g. offsets 0..19 and from 80 on for
    // OneByteOver.
    sim::ServoBlock expected = before;
    std::copy(data.begin(), data.end(), expected.begin() + param.address);
    EXPECT_EQ(link.adapter.state().servo.block, expected);
}

INSTANTIATE_TEST_SUITE_P(Lengths, BlockFraming, ::testing::ValuesIn(kBlockCases),
                         [](const auto& info) { return std::string(info.param.name); });

// One fault kind injected into both the read's and the write's reply, with the result each call
// must return.
struct ReplyCase {
    const char* name;
    sim::FaultKind fault;
    bool readSucceeds;
    bool writeSucceeds;
};

// The write reply's error byte carries no meaning; the read's does.
const ReplyCase kReplyCases[] = {
    {"Ack1Error1", sim::FaultKind::Error, false, true},
    {"Ack0", sim::FaultKind::Ack0, false, false},
    {"NoReply", sim::FaultKind::NoReply, false, false},
};

class ReplyStatus : public ::testing::TestWithParam<ReplyCase> {};

TEST_P(ReplyStatus, DecidesReadAndWriteOutcome) {
    const ReplyCase& param = GetParam();
    sim::SimState state;
    // Both entries fault the first occurrence, so the 4-byte read and the 4-byte write, a single
    // chunk each, each meet the fault once.
    state.faults = {{205, 1, param.fault}, {203, 1, param.fault}};
    SimLink link(state);
    std::array<std::uint8_t, 4> buffer{};

    EXPECT_EQ(link.transport.ReadBlock(Command::ReadParameters, 0, buffer.data(), 4), param.readSucceeds);
    EXPECT_EQ(link.transport.WriteBlock(Command::WriteParameters, 0, buffer.data(), 4), param.writeSucceeds);
}

INSTANTIATE_TEST_SUITE_P(Faults, ReplyStatus, ::testing::ValuesIn(kReplyCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ReportTransport, FailedSecondChunkEndsTheReadAndKeepsTheFirstChunk) {
    sim::SimState state;
    // The fault hits the second exchange, so the first 59-byte chunk completes and the second is
    // refused.
    state.faults = {{205, 2, sim::FaultKind::Ack0}};
    SimLink link(state);
    std::vector<std::uint8_t> buffer(95, 0);

    EXPECT_FALSE(link.transport.ReadBlock(Command::ReadParameters, 0, buffer.data(), 95));

    const auto& block = link.adapter.state().servo.block;
    // The first chunk's bytes arrived; the rest stays zero, so nothing from the refused reply was
    // copied.
    EXPECT_TRUE(std::equal(buffer.begin(), buffer.begin() + 59, block.begin()));
    EXPECT_TRUE(std::all_of(buffer.begin() + 59, buffer.end(), [](std::uint8_t b) { return b == 0; }));
    // Both chunks were requested; the failure came from the second reply.
    EXPECT_EQ(link.adapter.requests().size(), 2u);
}

TEST(ReportTransport, BlockTransfersWithoutDeviceFailWithoutSending) {
    SimLink link;
    // The device goes back to the controller before the pointer is cleared, and the null pointer
    // also keeps the fixture's destructor from checking it in again.
    link.controller.checkIn(link.state.hidDevice);
    link.state.hidDevice = nullptr;
    std::array<std::uint8_t, 4> buffer{};

    EXPECT_FALSE(link.transport.ReadBlock(Command::Identify, 0, buffer.data(), 4));
    EXPECT_FALSE(link.transport.WriteBlock(Command::WriteParameters, 0, buffer.data(), 4));
    EXPECT_TRUE(link.adapter.requests().empty());
}

TEST(ReportTransport, ReadRequestCarriesThePayloadOfThePreviousWrite) {
    SimLink link;
    std::array<std::uint8_t, 32> data{};
    std::iota(data.begin(), data.end(), std::uint8_t{1});
    std::array<std::uint8_t, 4> identify{};

    ASSERT_TRUE(link.transport.WriteBlock(Command::WriteParameters, 0, data.data(), 32));
    ASSERT_TRUE(link.transport.ReadBlock(Command::Identify, 0, identify.data(), 4));

    const auto requests = link.adapter.requests();
    ASSERT_EQ(requests.size(), 2u);
    // The identify read's header: report id 4, its command byte, address 0 in two bytes, length 4.
    EXPECT_THAT(std::vector<std::uint8_t>(requests[1].begin(), requests[1].begin() + 5), ElementsAre(4, 138, 0, 0, 4));
    // From offset 5 on, the read request still carries the write's payload; the read only rewrites
    // the header of the shared request.
    EXPECT_TRUE(std::equal(requests[1].begin() + 5, requests[1].end(), requests[0].begin() + 5));
    EXPECT_THAT(identify, ElementsAre(3, 1, 14, 5));
}

TEST(ReportTransport, ConfigByteRequestKeepsTheRestOfThePreviousWrite) {
    sim::SimState state;
    // A nonzero start value makes the change to 0 visible.
    state.adapter.configByte = 14;
    SimLink link(state);
    std::array<std::uint8_t, 32> record{};
    std::iota(record.begin(), record.end(), std::uint8_t{0x80});

    // The write at 0x0E00 leaves 0x0E in byte 2 of the shared request, which the config request
    // then replaces.
    ASSERT_TRUE(link.transport.WriteBlock(Command::WriteAdapterConfig, 0x0E00, record.data(), 32));
    link.transport.SetAdapterConfigByte(0);

    const auto requests = link.adapter.requests();
    ASSERT_EQ(requests.size(), 2u);
    // Only three bytes are new: report id, command byte and the config value 0 in byte 2.
    EXPECT_THAT(std::vector<std::uint8_t>(requests[1].begin(), requests[1].begin() + 3), ElementsAre(4, 144, 0));
    // Address low byte, length and payload of the write are still there.
    EXPECT_TRUE(std::equal(requests[1].begin() + 3, requests[1].end(), requests[0].begin() + 3));
    // Byte 3 is the write's address low byte and byte 4 its length 32.
    EXPECT_EQ(requests[1][3], 0x00);
    EXPECT_EQ(requests[1][4], 32);
    // No pause before it, and its reply is read.
    const auto& events = link.adapter.events();
    ASSERT_GE(events.size(), 2u);
    // The last two events are this request and its reply, with no pause event between them.
    EXPECT_EQ(events[events.size() - 2].kind, SimEvent::Kind::Request);
    EXPECT_EQ(events.back().kind, SimEvent::Kind::Reply);
    EXPECT_EQ(link.adapter.state().adapter.configByte, 0);
}

TEST(ReportTransport, ConfigByteRequestIgnoresReadinessButNeedsADevice) {
    SimLink link;
    link.state.adapterReady = false;
    // Sent although adapterReady is false.
    link.transport.SetAdapterConfigByte(7);
    EXPECT_EQ(link.adapter.state().adapter.configByte, 7);

    link.controller.checkIn(link.state.hidDevice);
    link.state.hidDevice = nullptr;
    link.transport.SetAdapterConfigByte(9);
    // After the device is removed the value 9 never arrives: the config stays 7 and only the first
    // request exists.
    EXPECT_EQ(link.adapter.state().adapter.configByte, 7);
    EXPECT_EQ(link.adapter.requests().size(), 1u);
}

// Data given to SendReport and the leading request bytes expected: report id 4, command byte,
// count, then the data.
struct ShortCase {
    const char* name;
    std::vector<std::uint8_t> data;
    std::vector<std::uint8_t> expectedStart;  // bytes 0.. of the request
};

// A count of five sends count 4 and drops the first data byte, so CountFive and CountFour both
// show count 4 with different data; the other counts send the data as given.
const ShortCase kShortCases[] = {
    {"CountFiveDropsTheFirstByte", {9, 8, 7, 6, 5}, {4, 129, 4, 8, 7, 6, 5}},
    {"CountTwentyTwo",
     {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22},
     {4, 129, 22, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22}},
    {"CountFour", {9, 8, 7, 6}, {4, 129, 4, 9, 8, 7, 6}},
    {"CountZero", {}, {4, 129, 0}},
};

class ShortFraming : public ::testing::TestWithParam<ShortCase> {};

TEST_P(ShortFraming, SendsCountAndDataWithoutPauseOrRead) {
    const ShortCase& param = GetParam();
    SimLink link;
    // Fill the shared request first so that the bytes after the data show.
    std::array<std::uint8_t, 59> filler{};
    filler.fill(0x77);
    ASSERT_TRUE(link.transport.WriteBlock(Command::WriteParameters, 0, filler.data(), 59));
    // Only what SendReport itself produces stays recorded.
    link.adapter.clearEvents();

    EXPECT_TRUE(link.transport.SendReport(Command::Challenge, param.data.data(),
                                          static_cast<std::int32_t>(param.data.size())));

    const auto& events = link.adapter.events();
    // A single event: the request, with no pause before it and no reply read after it.
    ASSERT_EQ(events.size(), 1u);
    ASSERT_EQ(events[0].kind, SimEvent::Kind::Request);
    const link::Report& request = events[0].report;
    EXPECT_THAT(std::vector<std::uint8_t>(request.begin(), request.begin() + param.expectedStart.size()),
                ElementsAreArray(param.expectedStart));
    // Checking starts at offset 5 or later, because for counts below 2 bytes 3 and 4 still hold
    // the write's address low byte 0 and length 59; CountZero is checked from 5, CountTwentyTwo
    // from 25.
    EXPECT_TRUE(std::all_of(request.begin() + std::max<std::size_t>(param.expectedStart.size(), 5), request.end(),
                            [](std::uint8_t b) { return b == 0x77; }))
        << "bytes after the data must be left as the previous request had them";
}

INSTANTIATE_TEST_SUITE_P(Counts, ShortFraming, ::testing::ValuesIn(kShortCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ReportTransport, ShortRequestIsNotSentWhileTheAdapterIsNotReady) {
    SimLink link;
    link.state.adapterReady = false;
    const std::array<std::uint8_t, 4> data{1, 2, 3, 4};
    EXPECT_FALSE(link.transport.SendReport(Command::BootQuery, data.data(), 4));
    // A refused short request records no event at all, not even a pause.
    EXPECT_TRUE(link.adapter.events().empty());
}

TEST(ReportTransport, ShortRequestCountThatDoesNotFitIsNotSent) {
    SimLink link;
    std::array<std::uint8_t, 62> data{};
    // 61 is the largest accepted count; 62 and a negative count are refused before sending, so
    // only the 61-byte call yields a request.
    EXPECT_FALSE(link.transport.SendReport(Command::Challenge, data.data(), 62));
    EXPECT_FALSE(link.transport.SendReport(Command::Challenge, data.data(), -1));
    EXPECT_TRUE(link.transport.SendReport(Command::Challenge, data.data(), 61));
    EXPECT_EQ(link.adapter.requests().size(), 1u);
}

TEST(ReportTransport, ReceiveReportWithoutReadyAdapterIsMinusOneAndReadsNothing) {
    SimLink link;
    const std::array<std::uint8_t, 5> query{0, 0x42, 0x4F, 0x4F, 0x54};
    ASSERT_TRUE(link.transport.SendReport(Command::BootQuery, query.data(), 5));
    // Readiness is cleared only after the send, so only ReceiveReport meets it.
    link.state.adapterReady = false;
    std::array<std::uint8_t, 6> buffer{};

    EXPECT_EQ(link.transport.ReceiveReport(buffer.data(), 6), -1);
    EXPECT_EQ(link.adapter.events().size(), 1u) << "only the request; no read was made";
}

TEST(ReportTransport, ReceiveReportCopiesThePayloadOfAnAcceptedReply) {
    SimLink link;
    // Under the count-five rule the first byte is dropped, so its value differs from the previous
    // test's without changing what the adapter receives.
    const std::array<std::uint8_t, 5> query{0xFF, 0x42, 0x4F, 0x4F, 0x54};
    ASSERT_TRUE(link.transport.SendReport(Command::BootQuery, query.data(), 5));
    std::array<std::uint8_t, 6> buffer{};

    // The return value is the number of bytes copied, here the full 6.
    EXPECT_EQ(link.transport.ReceiveReport(buffer.data(), 6), 6);
    EXPECT_THAT(buffer, ElementsAre('V', '1', '.', '3', 10, 1));
}

TEST(ReportTransport, ReceiveReportIsZeroForRefusedOrMissingReplies) {
    sim::SimState state;
    // Three successive Challenge exchanges (command byte 129, as in the short framing cases) meet
    // an error reply, an Ack0 reply and no reply, in that order.
    state.faults = {{129, 1, sim::FaultKind::Error}, {129, 2, sim::FaultKind::Ack0}, {129, 3, sim::FaultKind::NoReply}};
    SimLink link(state);
    std::array<std::uint8_t, 22> data{};
    std::array<std::uint8_t, 22> buffer{};
    // 0x33 shows whether any attempt copied something.
    buffer.fill(0x33);

    for (int attempt = 0; attempt < 3; ++attempt) {
        ASSERT_TRUE(link.transport.SendReport(Command::Challenge, data.data(), 22));
        EXPECT_EQ(link.transport.ReceiveReport(buffer.data(), 22), 0) << "attempt " << attempt;
    }
    EXPECT_TRUE(std::all_of(buffer.begin(), buffer.end(), [](std::uint8_t b) { return b == 0x33; }));
}

TEST(ReportTransport, ReceiveReportCopiesAtMostTheReplyPayload) {
    SimLink link;
    std::array<std::uint8_t, 22> data{};
    ASSERT_TRUE(link.transport.SendReport(Command::Challenge, data.data(), 22));
    // The buffer is larger than any reply: the copy stops at the 59-byte reply payload, and
    // buffer[59] keeps its fill.
    std::vector<std::uint8_t> buffer(100, 0x11);

    EXPECT_EQ(link.transport.ReceiveReport(buffer.data(), 100), 59);
    EXPECT_EQ(buffer[59], 0x11);
}

}  // namespace
}  // namespace ps::link
