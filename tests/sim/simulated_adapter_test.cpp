// The simulated adapter answers like the real one: memory, identify, factory
// default, configuration byte, faults and its record.

#include "sim/simulated_adapter.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "exchange_helpers.h"
#include "sim/demo_servo.h"

namespace ps::sim {
namespace {

using test::blockRequest;
using test::roundTrip;
using test::payloadOf;
using ::testing::ElementsAre;

// Command bytes as the simulator dispatches them; the UnknownCommand case below uses 0x42, which
// is none of these.
constexpr std::uint8_t kIdentify = 138;
constexpr std::uint8_t kRead = 205;
constexpr std::uint8_t kWrite = 203;
constexpr std::uint8_t kDefault = 90;
constexpr std::uint8_t kConfigRead = 145;
constexpr std::uint8_t kConfigWrite = 144;

// Reply layout the tests rely on: byte 0 is the report id, byte 1 the ack (1 done, 0 refused),
// byte 2 the error code, and the payload starts at byte 5.
std::uint8_t ack(const link::Report& reply) { return reply[1]; }
std::uint8_t error(const link::Report& reply) { return reply[2]; }

TEST(SimulatedAdapter, ServoMemoryIsReadAndWrittenAtAnyAddressInChunks) {
    SimulatedAdapter adapter;
    // Five bytes land at 90..94, and the read below starts two bytes earlier so it also sees the
    // untouched demo bytes 88 and 89. Together with the refused cases 93+3 and 90+6, this puts the
    // end of servo memory right after address 94.
    const auto written = roundTrip(adapter, blockRequest(kWrite, 90, 5, {1, 2, 3, 4, 5}));
    ASSERT_TRUE(written);
    EXPECT_EQ(ack(*written), 1);

    const auto read = roundTrip(adapter, blockRequest(kRead, 88, 7));
    ASSERT_TRUE(read);
    EXPECT_EQ(ack(*read), 1);
    EXPECT_EQ(error(*read), 0);
    const ServoBlock demo = demoServoBlock();
    EXPECT_THAT(payloadOf(*read, 7), ElementsAre(demo[88], demo[89], 1, 2, 3, 4, 5));
    EXPECT_EQ((*read)[0], link::kReportId);
}

// One request the adapter must refuse. The lambda at instantiation turns name into the test-name
// suffix, so it may hold only letters, digits and underscores.
struct RefusedCase {
    const char* name;
    link::Report request;
};

// Each entry breaks one limit: the end of servo memory, a length of zero or above a chunk (60),
// the identify record, the 32 configuration bytes (0+33), or a known command.
const RefusedCase kRefusedCases[] = {
    {"ReadPastTheEnd", blockRequest(kRead, 93, 3)},
    {"WritePastTheEnd", blockRequest(kWrite, 90, 6)},
    {"LengthZero", blockRequest(kRead, 0, 0)},
    {"LengthAboveAChunk", blockRequest(kRead, 0, 60)},
    {"IdentifyPastTheRecord", blockRequest(kIdentify, 2, 4)},
    {"ConfigurationPastTheRecord", blockRequest(kConfigRead, 0, 33)},
    {"UnknownCommand", blockRequest(0x42, 0, 4)},
};

class Refused : public ::testing::TestWithParam<RefusedCase> {};

// Ack 0 alone is not enough: comparing against the block copied before the request shows that a
// refused write leaves servo memory untouched.
TEST_P(Refused, AnswersAck0AndChangesNothing) {
    SimulatedAdapter adapter;
    const ServoBlock before = adapter.state().servo.block;
    const auto reply = roundTrip(adapter, GetParam().request);
    ASSERT_TRUE(reply);
    EXPECT_EQ(ack(*reply), 0);
    EXPECT_EQ(adapter.state().servo.block, before);
}

INSTANTIATE_TEST_SUITE_P(Requests, Refused, ::testing::ValuesIn(kRefusedCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SimulatedAdapter, IdentifyAnswersFamilyAndVersionOnlyWithAServo) {
    SimState state;
    // Family 4 and version 2.14.1 replace the demo values, so the payload is seen to come from
    // state and not from constants.
    state.servo.familyByte = 4;
    state.servo.versionBytes = {2, 14, 1};
    SimulatedAdapter adapter(state);

    const auto present = roundTrip(adapter, blockRequest(kIdentify, 0, 4));
    ASSERT_TRUE(present);
    EXPECT_EQ(ack(*present), 1);
    EXPECT_THAT(payloadOf(*present, 4), ElementsAre(4, 2, 14, 1));

    adapter.unplugServo();
    // With the servo unplugged, every servo command is refused with ack 0. Each request carries
    // one data byte so that it is otherwise valid.
    for (const std::uint8_t command : {kIdentify, kRead, kWrite, kDefault}) {
        const auto absent = roundTrip(adapter, blockRequest(command, 0, 1, {0}));
        ASSERT_TRUE(absent);
        EXPECT_EQ(ack(*absent), 0) << "command " << int(command);
    }

    // plugServo brings the same servo back, and identify succeeds again.
    adapter.plugServo();
    const auto back = roundTrip(adapter, blockRequest(kIdentify, 0, 4));
    ASSERT_TRUE(back);
    EXPECT_EQ(ack(*back), 1);
}

TEST(SimulatedAdapter, FactoryDefaultRestoresTheFactoryBlock) {
    SimulatedAdapter adapter;
    // Precondition: the demo block differs from the factory block, or restoring it would prove
    // nothing.
    ASSERT_NE(adapter.state().servo.block, adapter.state().servo.factoryBlock);

    const auto reply = roundTrip(adapter, blockRequest(kDefault, 0, 1));

    ASSERT_TRUE(reply);
    EXPECT_EQ(ack(*reply), 1);
    // The first payload byte of a default reply is 0xAA; the WrongReply test below expects 0xAB in
    // its place.
    EXPECT_EQ((*reply)[5], 0xAA);
    EXPECT_EQ(adapter.state().servo.block, demoFactoryBlock());
}

TEST(SimulatedAdapter, ConfigurationByteIsReadAndTakenFromRequestByteTwo) {
    SimState state;
    // Zeroed first so that the read before any write shows a known value.
    state.adapter.configByte = 0;
    SimulatedAdapter adapter(state);

    // The configuration byte comes back as the first payload byte of a 32-byte configuration read.
    const auto first = roundTrip(adapter, blockRequest(kConfigRead, 0, 32));
    ASSERT_TRUE(first);
    EXPECT_EQ((*first)[5], 0);

    // The set-up write: address 0x0E00, so byte 2 is 14.
    ASSERT_TRUE(roundTrip(adapter, blockRequest(kConfigWrite, 0x0E00, 32)));
    // Only byte 2 of the request is kept: 0x0E00 gives 14, and the length does not enter into it.
    EXPECT_EQ(adapter.state().adapter.configByte, 14);
    const auto second = roundTrip(adapter, blockRequest(kConfigRead, 0, 32));
    ASSERT_TRUE(second);
    EXPECT_EQ((*second)[5], 14);

    // The configuration-byte request of the firmware update.
    ASSERT_TRUE(roundTrip(adapter, test::shortRequest(kConfigWrite, {})));
    // The test expects byte 2 of this request without data to carry 0, so the configuration byte
    // goes back to 0.
    EXPECT_EQ(adapter.state().adapter.configByte, 0);
}

// Expected outcome of the faulted second write: whether a reply comes, its ack and error, and
// whether the write still reached servo memory (carriedOut).
struct FaultCase {
    const char* name;
    FaultKind kind;
    bool replies;
    std::uint8_t ack;
    std::uint8_t error;
    bool carriedOut;
};

// Only WrongReply carries the write out. Error answers ack 1 with error 1 but leaves memory alone.
const FaultCase kFaultCases[] = {
    {"NoReply", FaultKind::NoReply, false, 0, 0, false},
    {"Ack0", FaultKind::Ack0, true, 0, 0, false},
    {"Error", FaultKind::Error, true, 1, 1, false},
    {"WrongReply", FaultKind::WrongReply, true, 1, 0, true},
};

class Faults : public ::testing::TestWithParam<FaultCase> {};

TEST_P(Faults, HitOnlyTheNthRequestOfTheirCommand) {
    const FaultCase& param = GetParam();
    SimState state;
    // One fault rule: command kWrite, hit on its 2nd occurrence, with the kind under test.
    state.faults = {{kWrite, 2, param.kind}};
    SimulatedAdapter adapter(state);

    // Other commands do not count towards nth.
    ASSERT_TRUE(roundTrip(adapter, blockRequest(kRead, 0, 1)));
    // This write counts as number 1 and goes through normally.
    const auto first = roundTrip(adapter, blockRequest(kWrite, 0, 1, {0x11}));
    ASSERT_TRUE(first);
    EXPECT_EQ(ack(*first), 1);
    EXPECT_EQ(adapter.state().servo.block[0], 0x11);

    const auto second = roundTrip(adapter, blockRequest(kWrite, 0, 1, {0x22}));
    // NoReply queues no reply, so roundTrip yields no value.
    EXPECT_EQ(second.has_value(), param.replies);
    if (second) {
        EXPECT_EQ(ack(*second), param.ack);
        EXPECT_EQ(error(*second), param.error);
    }
    // 0x22 appears only when the faulted write was carried out; otherwise the 0x11 of the first
    // write remains.
    EXPECT_EQ(adapter.state().servo.block[0], param.carriedOut ? 0x22 : 0x11);

    // The third write is unaffected, because the rule fires only at the 2nd request of its
    // command.
    const auto third = roundTrip(adapter, blockRequest(kWrite, 0, 1, {0x33}));
    ASSERT_TRUE(third);
    EXPECT_EQ(ack(*third), 1);
    EXPECT_EQ(adapter.state().servo.block[0], 0x33);
}

INSTANTIATE_TEST_SUITE_P(Kinds, Faults, ::testing::ValuesIn(kFaultCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SimulatedAdapter, WrongReplyRaisesTheFirstPayloadByte) {
    SimState state;
    // Two rules, each on the first request of its own command, so both of them fire.
    state.faults = {{kDefault, 1, FaultKind::WrongReply}, {kIdentify, 1, FaultKind::WrongReply}};
    SimulatedAdapter adapter(state);

    const auto defaulted = roundTrip(adapter, blockRequest(kDefault, 0, 1));
    ASSERT_TRUE(defaulted);
    // 0xAA raised by one.
    EXPECT_EQ((*defaulted)[5], 0xAB);
    EXPECT_EQ(adapter.state().servo.block, demoFactoryBlock()) << "the default itself was done";

    const auto identified = roundTrip(adapter, blockRequest(kIdentify, 0, 4));
    ASSERT_TRUE(identified);
    // The demo identify payload is 3,1,14,5 (family 3, as the queue test below reads); only its
    // first byte is raised, to 4.
    EXPECT_THAT(payloadOf(*identified, 4), ElementsAre(4, 1, 14, 5));
}

TEST(SimulatedAdapter, UnplugFaultTakesTheRequestAndDisappears) {
    SimState state;
    state.faults = {{kRead, 1, FaultKind::Unplug}};
    SimulatedAdapter adapter(state);

    // The faulted request is still accepted; the adapter then vanishes before it replies.
    EXPECT_TRUE(adapter.writeRequest(blockRequest(kRead, 0, 4)));
    link::Report reply{};
    EXPECT_FALSE(adapter.readReply(reply));
    EXPECT_FALSE(adapter.present());
    // While the adapter is gone, writes fail as well, until plug() restores it.
    EXPECT_FALSE(adapter.writeRequest(blockRequest(kIdentify, 0, 4)));

    adapter.plug();
    EXPECT_TRUE(roundTrip(adapter, blockRequest(kIdentify, 0, 4)));
}

TEST(SimulatedAdapter, RepliesWaitInOrderAndAReadWithoutOneFails) {
    SimulatedAdapter adapter;
    link::Report reply{};
    // Nothing is queued yet, so readReply fails instead of waiting.
    EXPECT_FALSE(adapter.readReply(reply));

    ASSERT_TRUE(adapter.writeRequest(blockRequest(kIdentify, 0, 4)));
    // Two requests go in before any read: their replies queue up and come out in request order.
    ASSERT_TRUE(adapter.writeRequest(blockRequest(kRead, 64, 8)));
    ASSERT_TRUE(adapter.readReply(reply));
    // First payload byte of the identify reply, the demo family byte 3.
    EXPECT_EQ(reply[5], 3);
    ASSERT_TRUE(adapter.readReply(reply));
    // Then the reply to the read of eight demo bytes from address 64.
    EXPECT_THAT(payloadOf(reply, 8), ElementsAre('S', 'V', 'A', '-', '1', '5', '0', '9'));
}

TEST(SimulatedAdapter, RecordsRequestsRepliesMissingRepliesAndPausesInOrder) {
    SimulatedAdapter adapter;
    const link::Report request = blockRequest(kIdentify, 0, 4);

    // A pause enters only the record, here ahead of the exchange.
    adapter.recordPause(std::chrono::milliseconds(25));
    const auto reply = roundTrip(adapter, request);
    link::Report none{};
    // A read with nothing queued is recorded as a NoReply event, the fourth event.
    EXPECT_FALSE(adapter.readReply(none));

    const auto& events = adapter.events();
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[0].kind, SimEvent::Kind::Pause);
    EXPECT_EQ(events[0].pause, std::chrono::milliseconds(25));
    EXPECT_EQ(events[1].kind, SimEvent::Kind::Request);
    EXPECT_EQ(events[1].report, request);
    EXPECT_EQ(events[2].kind, SimEvent::Kind::Reply);
    EXPECT_EQ(events[2].report, *reply);
    EXPECT_EQ(events[3].kind, SimEvent::Kind::NoReply);

    adapter.clearEvents();
    // clearEvents empties the record, and with recording off the exchanges that follow add
    // nothing.
    adapter.setRecording(false);
    ASSERT_TRUE(roundTrip(adapter, request));
    EXPECT_TRUE(adapter.events().empty());
}

}  // namespace
}  // namespace ps::sim
