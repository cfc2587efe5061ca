// READ, WRITE, DEFAULT, OPEN and SAVE on the simulated adapter: their gates,
// messages, exchanges and what they leave in paramBlock, the editor and files.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "params/editor_codec.h"
#include "params/param_block.h"
#include "params/svo_file.h"
#include "sim/demo_servo.h"
#include "tests/params/session_fixture.h"

namespace ps::test {
namespace {

using link::InfoLabel;
using link::ServoFamily;
using params::CheckBox;
using params::ParamBlock;
using params::TrackBar;

namespace fs = std::filesystem;

// Adds a private temporary directory per test and byte-level file helpers on top of SessionTest's
// simulated adapter, logs, displays and editor.
class CommandTest : public SessionTest {
protected:
    // Naming the directory after the current test keeps tests from sharing files. Removing it
    // first clears anything left by an earlier run.
    void SetUp() override {
        directory = fs::temp_directory_path() /
                    ("ps-session-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(directory);
        fs::create_directories(directory);
    }
    void TearDown() override {
        // Owner permissions are restored before removal, so remove_all does not depend on the
        // permissions a test leaves behind.
        fs::permissions(directory, fs::perms::owner_all);
        fs::remove_all(directory);
    }

    std::string pathOf(const std::string& name) const { return (directory / name).string(); }

    // Reads the whole file as bytes. A missing file gives an empty vector, because the failed
    // stream makes both iterators equal.
    static std::vector<std::uint8_t> fileBytes(const std::string& path) {
        std::ifstream file(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    }
    static void writeFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
        std::ofstream file(path, std::ios::binary);
        file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    // Changes the family byte and version bytes that the simulated servo reports when identified.
    // READ maps these to a family and to the version label.
    void setServo(std::uint8_t family, std::array<std::uint8_t, 3> version) {
        adapter.state().servo.familyByte = family;
        adapter.state().servo.versionBytes = version;
    }

    fs::path directory;
};

// Without attach() there is no adapter, so READ only logs Error 01 and exchanges nothing.
TEST_F(CommandTest, ReadWithoutAdapterLogsOnlyItsRefusal) {
    session.imgReadClick();
    EXPECT_EQ(log.lines, std::vector<std::string>{"Error 01:Please check connect of module!"});
    EXPECT_TRUE(adapter.events().empty());
}

TEST_F(CommandTest, ReadOfFamilyAShowsTheServoWithTheFixedPauses) {
    attach();
    session.imgReadClick();

    EXPECT_EQ(log.lines, std::vector<std::string>{"Success read parameter!"});
    EXPECT_EQ(state.servoFamily, ServoFamily::FamilyA);
    EXPECT_EQ(session.servoName(), "SVA-1509");
    EXPECT_EQ(display.labels[InfoLabel::VersionA], "Version: V010E05");
    EXPECT_EQ(display.labels[InfoLabel::ServoNameA], "Servo: SVA-1509");
    EXPECT_EQ(display.labels[InfoLabel::ProductionA], "Production: 2021/3/7");
    EXPECT_EQ(editor.position(TrackBar::rztrAngle), 120);
    // Each request is preceded by a 25 pause. Request 138 identifies the servo and request 205 is
    // then sent twice to read the block.
    EXPECT_EQ(exchangeOrder(), (std::vector<std::string>{"pause 25", "request 138", "reply", "pause 25",
                                                         "pause 25", "request 205", "reply", "pause 25",
                                                         "request 205", "reply"}));
    // READ decodes its own buffer; paramBlock stays as it was.
    EXPECT_EQ(session.paramBlock(), ParamBlock{});
    EXPECT_EQ(session.lastReadBlock(), sim::demoServoBlock());
    // READ does not switch the editor page.
    EXPECT_EQ(paramsDisplay.pageChanges, 0);
}

// A successful family-A read fills the info labels first, so the test can see that an unknown
// family byte resets every A and B label to its bare caption.
TEST_F(CommandTest, ReadOfUnknownFamilyResetsTheServoDisplay) {
    attach();
    session.imgReadClick();  // a known servo first, so the reset is visible
    setServo(3, {1, 13, 5});
    session.imgReadClick();

    EXPECT_EQ(log.lines.back(), "Error 02:Please check connect of module!");
    EXPECT_EQ(state.servoFamily, ServoFamily::None);
    EXPECT_EQ(session.servoName(), "");
    EXPECT_EQ(display.labels[InfoLabel::VersionA], "Version: ");
    EXPECT_EQ(display.labels[InfoLabel::VersionB], "Version: ");
    EXPECT_EQ(display.labels[InfoLabel::ServoNameA], "Servo: ");
    EXPECT_EQ(display.labels[InfoLabel::ServoNameB], "Servo: ");
    EXPECT_EQ(display.labels[InfoLabel::ProductionA], "Production: ");
    EXPECT_EQ(display.labels[InfoLabel::ProductionB], "Production: ");
}

TEST_F(CommandTest, ReadWhoseIdentifyFailsIsAnUnknownFamily) {
    attach();
    // Family A is preset so the test can show a failed identify overwrites it with None.
    state.servoFamily = ServoFamily::FamilyA;
    // Queues a simulated Ack0 outcome for request 138, so the identify step fails.
    adapter.state().faults.push_back({138, 1, sim::FaultKind::Ack0});
    session.imgReadClick();
    EXPECT_EQ(log.lines, std::vector<std::string>{"Error 02:Please check connect of module!"});
    EXPECT_EQ(state.servoFamily, ServoFamily::None);
}

// Family byte 4 maps to FamilyB. The version text is "V" followed by each version byte as two hex
// digits, so 7, 99, 8 gives "V076308", and no version check rejects it. Only the A labels are
// written, and DEFAULT stays disabled even though this block's 2021/3/7 date passes the date rule.
TEST_F(CommandTest, ReadOfFamilyBAcceptsAnyVersionAndLeavesTheInfoLabels) {
    setServo(4, {7, 99, 8});
    attach();
    session.imgReadClick();
    EXPECT_EQ(log.lines, std::vector<std::string>{"Success read parameter!"});
    EXPECT_EQ(state.servoFamily, ServoFamily::FamilyB);
    EXPECT_EQ(session.servoName(), "SVA-1509");
    EXPECT_FALSE(paramsDisplay.defaultEnabled);
    EXPECT_EQ(display.labels[InfoLabel::VersionA], "Version: V076308");
    EXPECT_EQ(display.labels.count(InfoLabel::ServoNameB), 0u);
    EXPECT_EQ(display.labels.count(InfoLabel::VersionB), 0u);
    // rztr3 is decoded straight from the block's pwmPower byte.
    EXPECT_EQ(editor.position(TrackBar::rztr3), adapter.state().servo.block[params::field::pwmPower]);
}

// Family byte 2 maps to FamilyC. READ then writes only the version label (1, 14, 2 gives
// "V010E02"), logs nothing and leaves the editor equal to its snapshot.
TEST_F(CommandTest, ReadOfFamilyCShowsOnlyTheVersion) {
    setServo(2, {1, 14, 2});
    attach();
    const params::EditorState before = editor;
    session.imgReadClick();
    EXPECT_TRUE(log.lines.empty());
    EXPECT_EQ(state.servoFamily, ServoFamily::FamilyC);
    EXPECT_EQ(display.labels[InfoLabel::VersionA], "Version: V010E02");
    EXPECT_EQ(session.servoName(), "");
    EXPECT_TRUE(editor == before);
}

TEST_F(CommandTest, ReadWhoseBlockReadFailsKeepsTheNewFamily) {
    setServo(4, {1, 14, 5});
    attach();
    // Queues a simulated error on request 205. READ reports Error 03, yet the family and version
    // already taken from the identify step remain.
    adapter.state().faults.push_back({205, 2, sim::FaultKind::Error});
    session.imgReadClick();
    EXPECT_EQ(log.lines, std::vector<std::string>{"Error 03:Can't read parameter!"});
    EXPECT_EQ(state.servoFamily, ServoFamily::FamilyB);
    EXPECT_EQ(display.labels[InfoLabel::VersionA], "Version: V010E05");
}

struct ReadDateCase {
    std::uint8_t month, year;
    bool defaultEnabled;
};

// Parameterised over production month and year, the two date bytes the availability rule is
// checked against here.
class ReadDefaultAvailability : public CommandTest, public ::testing::WithParamInterface<ReadDateCase> {};

TEST_P(ReadDefaultAvailability, FollowsTheProductionDate) {
    adapter.state().servo.block[params::field::prodMonth] = GetParam().month;
    adapter.state().servo.block[params::field::prodYear] = GetParam().year;
    // The flag is preset to the opposite of the expected result, so the assertion proves READ set
    // it rather than leaving it alone.
    paramsDisplay.defaultEnabled = !GetParam().defaultEnabled;
    attach();
    session.imgReadClick();
    EXPECT_EQ(paramsDisplay.defaultEnabled, GetParam().defaultEnabled);
}

// Months before 5 of year 20, or any month of year 19, disable DEFAULT. Later dates, including
// year byte 255, enable it.
INSTANTIATE_TEST_SUITE_P(Dates, ReadDefaultAvailability,
                         ::testing::Values(ReadDateCase{4, 20, false}, ReadDateCase{5, 20, true},
                                           ReadDateCase{12, 19, false}, ReadDateCase{1, 21, true},
                                           ReadDateCase{1, 255, true}));

// WRITE rereads the servo's block and encodes the editor into it. Byte 90, changed only on the
// servo after READ, therefore survives, and the expected block is that same servo block with
// CollectParamsFamilyA applied.
TEST_F(CommandTest, WriteEncodesTheEditorIntoTheServosOwnBlock) {
    attach();
    session.imgReadClick();
    adapter.state().servo.block[90] = 0x5A;  // a byte the editor does not own
    editor.setPosition(TrackBar::rztrAngle, 77);
    editor.setChecked(CheckBox::ckInv, false);
    ParamBlock expected = adapter.state().servo.block;
    params::CollectParamsFamilyA(editor, expected.data());
    // Clearing the events limits exchangeOrder to WRITE's own traffic: two 205 reads, then two 203
    // writes.
    adapter.clearEvents();

    session.img5Click();

    EXPECT_EQ(log.lines.back(), "Success write parameter!");
    EXPECT_EQ(adapter.state().servo.block, expected);
    EXPECT_EQ(session.paramBlock(), expected);
    EXPECT_EQ(adapter.state().servo.block[90], 0x5A);
    EXPECT_EQ(exchangeOrder(),
              (std::vector<std::string>{"pause 25", "request 205", "reply", "pause 25", "request 205", "reply",
                                        "pause 25", "request 203", "reply", "pause 25", "request 203", "reply"}));
}

// With FamilyC nothing is encoded. The block just read goes back as is, and the last request is a
// 203 write.
TEST_F(CommandTest, WriteForFamilyCSendsTheBlockBackUnchanged) {
    setServo(2, {1, 14, 2});
    attach();
    session.imgReadClick();
    const ParamBlock before = adapter.state().servo.block;
    session.img5Click();
    EXPECT_EQ(log.lines.back(), "Success write parameter!");
    EXPECT_EQ(adapter.state().servo.block, before);
    EXPECT_EQ(adapter.requests().back()[1], 203);
}

// With no adapter, or with an adapter but no identified servo, WRITE logs Error 05 and exchanges
// nothing.
TEST_F(CommandTest, WriteGatesAndFailures) {
    session.img5Click();  // no adapter
    EXPECT_EQ(log.lines, std::vector<std::string>{"Error 05:Please check connect or module"});
    attach();
    session.img5Click();  // no identified servo
    EXPECT_EQ(log.lines, std::vector<std::string>{"Error 05:Please check connect or module"});
    EXPECT_TRUE(adapter.events().empty());

    state.servoFamily = ServoFamily::FamilyA;
    // A missing reply to the 205 reread stops WRITE before any 203 request, with Error 04, and
    // leaves paramBlock untouched.
    adapter.state().faults.push_back({205, 1, sim::FaultKind::NoReply});
    session.img5Click();
    EXPECT_EQ(log.lines.back(), "Error 04:Can't read parameter!");
    EXPECT_EQ(session.paramBlock(), ParamBlock{});
    for (const link::Report& request : adapter.requests()) EXPECT_NE(request[1], 203);

    // A simulated Ack0 on request 203 gives Error 06 after the block has already been encoded.
    adapter.state().faults.push_back({203, 2, sim::FaultKind::Ack0});
    session.img5Click();
    EXPECT_EQ(log.lines.back(), "Error 06:Can't write parameter!");
    // paramBlock keeps the encoded block also when the write fails.
    ParamBlock expected = adapter.state().servo.block;
    params::CollectParamsFamilyA(editor, expected.data());
    EXPECT_EQ(session.paramBlock(), expected);
}

TEST_F(CommandTest, DefaultRestoresTheFactoryBlockOrReportsTheRefusal) {
    // With no adapter, DEFAULT returns without logging or exchanging.
    session.vgcrnrbtnCornerButton9Click();  // not ready: silent
    EXPECT_TRUE(log.lines.empty());
    EXPECT_TRUE(adapter.events().empty());

    attach();
    // A byte is changed first, so restoring the factory block is visible in the servo state.
    adapter.state().servo.block[4] = 1;
    session.vgcrnrbtnCornerButton9Click();
    EXPECT_EQ(log.lines, std::vector<std::string>{"Success to default!"});
    EXPECT_EQ(adapter.state().servo.block, sim::demoFactoryBlock());
    EXPECT_EQ(exchangeOrder(), (std::vector<std::string>{"pause 25", "request 90", "reply"}));

    // A simulated wrong reply to request 90 gives the DEFAULT error line.
    adapter.state().faults.push_back({90, 2, sim::FaultKind::WrongReply});
    session.vgcrnrbtnCornerButton9Click();
    EXPECT_EQ(log.lines.back(), "Error! Can't set default!");
}

// The block is 95 bytes. A 200-byte file fills it with its first 95 bytes, where byte i equals i.
// The later 10-byte file overwrites only bytes 0 to 9 and keeps the rest from the previous open.
// Both dialogs are opened with filter index 1.
TEST_F(CommandTest, OpenOfAShortFileKeepsTheRestAndALongFileUsesItsFirstBytes) {
    std::vector<std::uint8_t> longFile(200);
    for (std::size_t index = 0; index < longFile.size(); ++index) longFile[index] = static_cast<std::uint8_t>(index);
    writeFile(pathOf("long.svo"), longFile);
    writeFile(pathOf("short.svo"), std::vector<std::uint8_t>(10, 0xEE));
    files.openAnswers = {pathOf("long.svo"), pathOf("short.svo")};

    session.imgOpenClick();
    ParamBlock expected{};
    for (std::size_t index = 0; index < expected.size(); ++index) expected[index] = static_cast<std::uint8_t>(index);
    EXPECT_EQ(session.paramBlock(), expected);

    session.imgOpenClick();
    for (std::size_t index = 0; index < 10; ++index) expected[index] = 0xEE;
    EXPECT_EQ(session.paramBlock(), expected);
    EXPECT_EQ(files.openFilterIndexes, (std::vector<int>{1, 1}));
}

// OPEN always replaces paramBlock, but decodes into the editor only when a family is set. It never
// logs and never touches the adapter.
TEST_F(CommandTest, OpenDecodesByFamilyOnly) {
    const ParamBlock demo = sim::demoServoBlock();
    writeFile(pathOf("demo.svo"), std::vector<std::uint8_t>(demo.begin(), demo.end()));
    files.openAnswers = {pathOf("demo.svo"), pathOf("demo.svo")};
    const params::EditorState before = editor;
    session.imgOpenClick();  // servoFamily None: loaded, not shown
    EXPECT_TRUE(editor == before);
    EXPECT_EQ(session.paramBlock(), sim::demoServoBlock());

    state.servoFamily = ServoFamily::FamilyA;
    session.imgOpenClick();
    EXPECT_EQ(editor.position(TrackBar::rztrAngle), 120);
    EXPECT_TRUE(log.lines.empty());
    EXPECT_TRUE(adapter.events().empty());
}

TEST_F(CommandTest, OpenOfAMissingFileThrowsAndChangesNothing) {
    writeFile(pathOf("some.svo"), std::vector<std::uint8_t>(95, 7));
    files.openAnswers = {pathOf("some.svo"), pathOf("missing.svo")};
    state.servoFamily = ServoFamily::FamilyA;
    // The first open loads 95 sevens. The snapshot is taken after it, so the failed second open
    // can be shown to change nothing.
    session.imgOpenClick();
    const params::EditorState before = editor;
    try {
        session.imgOpenClick();
        FAIL() << "no error";
    } catch (const params::FileError& error) {
        EXPECT_EQ(std::string(error.what()), "Cannot open file " + pathOf("missing.svo"));
    }
    ParamBlock sevens;
    sevens.fill(7);
    EXPECT_EQ(session.paramBlock(), sevens);
    EXPECT_TRUE(editor == before);
}

// SAVE encodes the editor into a zero block, not into the block READ fetched. Both saves therefore
// produce identical files that match CollectParamsFamilyA applied to an empty block.
TEST_F(CommandTest, SaveAfterReadEncodesIntoAnOtherwiseEmptyBlock) {
    attach();
    session.imgReadClick();
    files.saveAnswers = {pathOf("a.svo"), pathOf("b.svo")};
    session.imgSaveClick();
    session.imgSaveClick();

    ParamBlock expected{};
    params::CollectParamsFamilyA(editor, expected.data());
    const std::vector<std::uint8_t> saved = fileBytes(pathOf("a.svo"));
    EXPECT_EQ(saved, std::vector<std::uint8_t>(expected.begin(), expected.end()));
    EXPECT_EQ(saved, fileBytes(pathOf("b.svo")));
    // Name, date and setSelect are not the encoder's: zero. Inversion is
    // checked, so its companion bit was toggled from 0.
    EXPECT_EQ(saved[params::field::nameChars], 0);
    EXPECT_EQ(saved[params::field::prodYear], 0);
    EXPECT_EQ(saved[params::field::modeFlags] & 0x03, 0x03);
    EXPECT_EQ(log.lines.size(), 1u);  // only READ's line
}

// With no family, SAVE writes paramBlock as is: 95 zero bytes for a fresh session.
TEST_F(CommandTest, SaveWithoutFamilyWritesParamBlockUnchanged) {
    files.saveAnswers = {pathOf("zero.svo")};
    session.imgSaveClick();
    EXPECT_EQ(fileBytes(pathOf("zero.svo")), std::vector<std::uint8_t>(95, 0));
}

// The path's parent directory does not exist, so creating the file fails with a FileError naming
// the path and the system reason. paramBlock is still all zero, showing the encode step did not
// run.
TEST_F(CommandTest, SaveThatCannotCreateItsFileThrowsBeforeEncoding) {
    state.servoFamily = ServoFamily::FamilyA;
    const std::string path = pathOf("no-such-directory/x.svo");
    files.saveAnswers = {path};
    try {
        session.imgSaveClick();
        FAIL() << "no error";
    } catch (const params::FileError& error) {
        EXPECT_EQ(std::string(error.what()),
                  "Cannot create file " + path + ": it cannot be created: No such file or directory");
    }
    EXPECT_EQ(session.paramBlock(), ParamBlock{});
}

// With no queued answers both dialogs count as cancelled: paramBlock stays zero and the directory
// stays empty.
TEST_F(CommandTest, CancelledDialogsDoNothing) {
    session.imgOpenClick();
    session.imgSaveClick();
    EXPECT_EQ(session.paramBlock(), ParamBlock{});
    EXPECT_TRUE(fs::is_empty(directory));
}

}  // namespace
}  // namespace ps::test
