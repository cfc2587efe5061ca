// Genuine Intel HEX images (the boot loaders Debian's arduino-core-avr
// package ships, fetched at test time into the build folder) converted into
// the firmware file format: header, one erase line per 1 KiB block the image
// touches, then the image's own lines. Each is flashed through the simulated
// boot loader and what it received is compared with the image. The boot
// loader addresses 16 bits and the firmware format drops extended address
// records, so an image whose data would land on the same 16-bit address twice
// (wrapped above 64 KiB, or written twice by the image itself, as optiboot's
// version word over its last code record) must be refused before anything is
// erased.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/wait.h>
#endif

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "firmware/firmware_error.h"
#include "firmware/firmware_update.h"
#include "hex_records.h"
#include "link/report.h"
#include "scoped_temp_directory.h"
#include "sfw_writer.h"
#include "sim/sim_state.h"
#include "tests/support/environment_variable.h"
#include "update_rig.h"

namespace ps::firmware {
namespace {

using ::testing::IsEmpty;
using testing::ScopedTempDirectory;
using testing::UpdateRig;

std::string readText(const std::filesystem::path& path) {
    std::ifstream stream(path, std::ios::binary);
    std::ostringstream text;
    text << stream.rdbuf();
    return text.str();
}

// The image's directory, or the reason it cannot be had.
struct Fetched {
    std::optional<std::filesystem::path> directory;
    std::string reason;
    bool unavailable = false;
};

Fetched fetchImages() {
    const std::filesystem::path cache = PS_HEX_IMAGE_CACHE;
    std::filesystem::create_directories(cache);
    const std::filesystem::path out = cache / "fetch.out";
    const std::filesystem::path err = cache / "fetch.err";
    const std::string command = std::string("'") + PS_FETCH_HEX_IMAGES + "' '" + cache.string() + "' >'" +
                                out.string() + "' 2>'" + err.string() + "'";
    const int status = std::system(command.c_str());
    if (status != 0) {
        // 77: the package cannot be had here (skip); anything else is a fault.
#ifdef _WIN32
        const bool unavailable = status == 77;
#else
        const bool unavailable = WIFEXITED(status) && WEXITSTATUS(status) == 77;
#endif
        return {std::nullopt, (unavailable ? "" : "fetch failed: ") + readText(err), unavailable};
    }
    std::string directory = readText(out);
    while (!directory.empty() && (directory.back() == '\n' || directory.back() == '\r')) {
        directory.pop_back();
    }
    return {std::filesystem::path(directory), "", false};
}

std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    std::string line;
    while (std::getline(stream, line)) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (!line.empty()) {
            lines.push_back(line);
        }
    }
    return lines;
}

std::uint8_t byteAt(const std::string& line, std::size_t offset) {
    return static_cast<std::uint8_t>(std::stoi(line.substr(1 + 2 * offset, 2), nullptr, 16));
}

// What the image says the boot loader must receive, read on its own terms.
struct Image {
    std::vector<std::string> lines;
    std::vector<sim::FirmwareRecord> records;  // type 00, 16-bit addresses
    std::set<unsigned> blocks;                 // 1 KiB blocks touched (16-bit addresses)
    bool extended = false;                     // has type 02 or 04 records
    bool overlaps = false;                     // two data bytes on one 16-bit address
};

Image readImage(const std::string& text) {
    Image image;
    image.lines = splitLines(text);
    std::set<unsigned> written;
    for (const std::string& line : image.lines) {
        const std::uint8_t length = byteAt(line, 0);
        const auto address = static_cast<std::uint16_t>(byteAt(line, 1) << 8 | byteAt(line, 2));
        const std::uint8_t type = byteAt(line, 3);
        image.extended = image.extended || type == 2 || type == 4;
        if (type != 0) {
            continue;
        }
        sim::FirmwareRecord record{address, 0, {}};
        for (std::size_t i = 0; i < length; ++i) {
            record.data.push_back(byteAt(line, 4 + i));
            const unsigned target = (address + i) & 0xFFFF;
            image.overlaps = image.overlaps || !written.insert(target).second;
            image.blocks.insert(target / 1024);
        }
        image.records.push_back(record);
    }
    return image;
}

std::string firmwareText(const Image& image) {
    std::string text = "@0A01SVA-1509\r\n";
    for (const unsigned block : image.blocks) {
        text += "$" + testing::hexText({static_cast<std::uint8_t>(block * 4), 0}) + "\r\n";
    }
    for (const std::string& line : image.lines) {
        text += line + "\r\n";
    }
    return text;
}

class HexImages : public ::testing::Test {
protected:
    void SetUp() override {
        ps::testing::unsetEnvironmentVariable("PROGRAM_SOFTWARE_FIRMWARE_KEY");
        std::filesystem::create_directory(temp.path() / "input");
    }

    // Flashes `image`; the error when it was refused.
    std::optional<std::string> flash(UpdateRig& rig, const Image& image) {
        const std::filesystem::path file = temp.path() / "input" / "image.sfw";
        EXPECT_TRUE(testing::writeSfw(firmwareText(image), file));
        rig.attachAndIdentify();
        rig.files.path = file.string();
        try {
            rig.update.imgUPFClick();
        } catch (const FirmwareError& error) {
            return std::string(error.what());
        }
        return std::nullopt;
    }

    void expectOutcome(const std::string& name, const Image& image) {
        SCOPED_TRACE(name);
        UpdateRig rig;
        const std::optional<std::string> error = flash(rig, image);
        const sim::FirmwareState& firmware = rig.adapter.state().firmware;
        if (image.overlaps) {
            ++refused;
            refusedNames.push_back(name);
            EXPECT_TRUE(error) << "an image that overwrites its own addresses was flashed";
            EXPECT_THAT(firmware.erased, IsEmpty());
            EXPECT_THAT(firmware.records, IsEmpty());
            for (const link::Report& request : rig.adapter.requests()) {
                EXPECT_NE(request[link::block_request::kCommand], 129) << "refused after the challenge";
            }
            return;
        }
        ++flashed;
        flashedExtended += image.extended ? 1 : 0;
        ASSERT_FALSE(error) << *error;
        EXPECT_EQ(rig.log.lines.back(), update_text::kSuccess);
        EXPECT_EQ(firmware.records, image.records);
        EXPECT_EQ(firmware.erased.size(), image.blocks.size());
        EXPECT_EQ(firmware.closed, 1);
        EXPECT_TRUE(firmware.complete);
    }

    ScopedTempDirectory temp;
    int flashed = 0;
    int flashedExtended = 0;
    int refused = 0;
    std::vector<std::string> refusedNames;
};

TEST_F(HexImages, BootLoadersOfArduinoCoreAvrFlashExactlyOrAreRefusedWhenTheyOverlap) {
#ifdef _WIN32
    GTEST_SKIP() << "the images are fetched by a POSIX shell script";
#endif
    const Fetched fetched = fetchImages();
    if (!fetched.directory && fetched.unavailable) {
        GTEST_SKIP() << "arduino-core-avr boot loader images unavailable: " << fetched.reason;
    }
    ASSERT_TRUE(fetched.directory) << fetched.reason;
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(*fetched.directory)) {
        if (entry.is_regular_file() && entry.path().extension() == ".hex") {
            files.push_back(entry.path());
        }
    }
    std::sort(files.begin(), files.end());
    ASSERT_FALSE(files.empty()) << "no *.hex in " << *fetched.directory;

    std::optional<Image> withExtended;
    for (const std::filesystem::path& path : files) {
        const Image image = readImage(readText(path));
        ASSERT_FALSE(image.records.empty()) << path;
        expectOutcome(path.filename().string(), image);
        if (image.extended && !image.overlaps && !withExtended) {
            withExtended = image;
        }
        if (HasFailure()) {
            return;
        }
    }
    // The same genuine image with its first record repeated 64 KiB higher
    // (an extended linear address record first): it would overwrite itself.
    ASSERT_TRUE(withExtended) << "no image with extended address records";
    Image aliased = *withExtended;
    const auto eof = std::find(aliased.lines.begin(), aliased.lines.end(), ":00000001FF");
    const std::string& firstData = *std::find_if(aliased.lines.begin(), aliased.lines.end(),
                                                 [](const std::string& line) { return line.substr(7, 2) == "00"; });
    aliased.lines.insert(eof, {testing::intelHexRecord(4, 0, {0x00, 0x05}), firstData});
    aliased = readImage([&] {
        std::string text;
        for (const std::string& line : aliased.lines) text += line + "\n";
        return text;
    }());
    ASSERT_TRUE(aliased.overlaps);
    expectOutcome("aliased copy", aliased);

    std::string names;
    for (const std::string& name : refusedNames) names += " " + name;
    std::printf("[ HEX      ] %zu images and 1 derived: %d flashed exactly (%d with extended address records), "
                "%d refused:%s\n",
                files.size(), flashed, flashedExtended, refused, names.c_str());
    EXPECT_GT(flashedExtended, 0);
}

}  // namespace
}  // namespace ps::firmware
