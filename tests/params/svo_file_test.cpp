// Reading and writing configuration files.
#include "params/svo_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace ps::params {
namespace {

namespace fs = std::filesystem;

class SvoFile : public ::testing::Test {
protected:
    void SetUp() override {
        std::random_device seed;
        directory_ = fs::temp_directory_path() / ("svo-test-" + std::to_string(seed()));
        ASSERT_TRUE(fs::create_directory(directory_));
    }
    void TearDown() override {
        std::error_code error;
        fs::remove_all(directory_, error);
    }

    fs::path path(const std::string& name) const { return directory_ / name; }

    static void writeBytes(const fs::path& file, const std::vector<std::uint8_t>& bytes) {
        std::ofstream stream(file, std::ios::binary);
        stream.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        ASSERT_TRUE(stream.good());
    }
    static std::vector<std::uint8_t> readBytes(const fs::path& file) {
        std::ifstream stream(file, std::ios::binary);
        return {std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
    }
    std::vector<fs::path> entries() const {
        std::vector<fs::path> names;
        for (const auto& entry : fs::directory_iterator(directory_)) names.push_back(entry.path().filename());
        return names;
    }

    static std::vector<std::uint8_t> counting(std::size_t length, std::uint8_t first) {
        std::vector<std::uint8_t> bytes(length);
        for (std::size_t index = 0; index < length; ++index) bytes[index] = static_cast<std::uint8_t>(first + index);
        return bytes;
    }
    static ParamBlock filled(std::uint8_t value) {
        ParamBlock block;
        block.fill(value);
        return block;
    }

    fs::path directory_;
};

TEST_F(SvoFile, ReadReplacesOnlyWhatTheFileHolds) {
    struct Case {
        std::size_t fileLength;
        std::size_t replaced;
    };
    const Case cases[] = {{0, 0}, {10, 10}, {94, 94}, {95, 95}, {200, 95}};
    for (const Case& c : cases) {
        const fs::path file = path("in-" + std::to_string(c.fileLength) + ".svo");
        writeBytes(file, counting(c.fileLength, 1));
        ParamBlock block = filled(0xEE);
        EXPECT_EQ(readSvoFile(file, block), c.replaced);
        for (std::size_t offset = 0; offset < kBlockSize; ++offset) {
            const std::uint8_t expected = offset < c.replaced ? static_cast<std::uint8_t>(1 + offset) : 0xEE;
            ASSERT_EQ(block[offset], expected) << "file of " << c.fileLength << ", offset " << offset;
        }
    }
}

TEST_F(SvoFile, ReadOfAFileThatCannotBeOpenedLeavesTheBlock) {
    // A FIFO without a writer would block the read for ever.
    ASSERT_EQ(::mkfifo(path("pipe.svo").c_str(), 0600), 0);
    const fs::path cases[] = {path("missing.svo"), directory_, path("pipe.svo")};
    for (const fs::path& file : cases) {
        ParamBlock block = filled(0x5A);
        try {
            readSvoFile(file, block);
            ADD_FAILURE() << "no error for " << file;
        } catch (const FileError& error) {
            EXPECT_EQ(std::string(error.what()), "Cannot open file " + file.string());
        }
        EXPECT_EQ(block, filled(0x5A));
    }
}

TEST_F(SvoFile, WriteReplacesTheFileWithExactlyTheBlock) {
    const fs::path file = path("out.svo");
    writeBytes(file, counting(200, 9));  // a longer old file is replaced, not overwritten in place
    ParamBlock block;
    for (std::size_t index = 0; index < kBlockSize; ++index) block[index] = static_cast<std::uint8_t>(255 - index);
    writeSvoFile(file, block);
    const std::vector<std::uint8_t> first = readBytes(file);
    EXPECT_EQ(first, std::vector<std::uint8_t>(block.begin(), block.end()));
    writeSvoFile(file, block);
    EXPECT_EQ(readBytes(file), first);
    EXPECT_EQ(entries(), std::vector<fs::path>{"out.svo"});  // no temporary file left
}

TEST_F(SvoFile, CreationFailuresNameTheChosenPath) {
    const fs::path cases[] = {path("no-such-directory") / "out.svo", directory_};
    for (const fs::path& file : cases) {
        try {
            SvoFileWriter writer(file);
            ADD_FAILURE() << "no error for " << file;
        } catch (const FileError& error) {
            EXPECT_EQ(std::string(error.what()), "Cannot create file " + file.string());
        }
    }
    EXPECT_TRUE(entries().empty());
}

TEST_F(SvoFile, AFailedWriteLeavesNeitherATruncatedFileNorATemporaryOne) {
    const SvoWriteStage stages[] = {SvoWriteStage::write, SvoWriteStage::flush, SvoWriteStage::sync,
                                    SvoWriteStage::close, SvoWriteStage::rename};
    for (SvoWriteStage failing : stages) {
        SCOPED_TRACE("stage " + std::to_string(static_cast<int>(failing)));
        const fs::path existing = path("existing.svo");
        const fs::path fresh = path("fresh.svo");
        writeBytes(existing, counting(95, 100));
        for (const fs::path& file : {existing, fresh}) {
            SvoFileWriter writer(file, [failing](SvoWriteStage stage) { return stage != failing; });
            ASSERT_TRUE(fs::exists(writer.temporaryPath()));
            try {
                writer.commit(filled(0x11));
                ADD_FAILURE() << "no error";
            } catch (const FileError& error) {
                EXPECT_EQ(std::string(error.what()), "Cannot create file " + file.string());
            }
        }
        EXPECT_EQ(readBytes(existing), counting(95, 100));
        EXPECT_FALSE(fs::exists(fresh));
        EXPECT_EQ(entries(), std::vector<fs::path>{"existing.svo"});
    }
}

TEST_F(SvoFile, ARenameRefusedByTheFileSystemIsAnError) {
    // The target turns into a non-empty directory after the file was created.
    const fs::path file = path("out.svo");
    SvoFileWriter writer(file);
    ASSERT_TRUE(fs::create_directory(file));
    writeBytes(file / "inside", {1, 2, 3});
    try {
        writer.commit(filled(0x22));
        ADD_FAILURE() << "no error";
    } catch (const FileError& error) {
        EXPECT_EQ(std::string(error.what()), "Cannot create file " + file.string());
    }
    EXPECT_TRUE(fs::is_directory(file));
    EXPECT_EQ(entries(), std::vector<fs::path>{"out.svo"});
}

TEST_F(SvoFile, AWriterThatIsNotCommittedRemovesItsTemporaryFile) {
    const fs::path file = path("out.svo");
    {
        SvoFileWriter writer(file);
        EXPECT_EQ(writer.temporaryPath().parent_path(), directory_);
        EXPECT_EQ(entries().size(), 1u);
    }
    EXPECT_TRUE(entries().empty());

    SvoFileWriter writer(file);
    writer.commit(filled(3));
    EXPECT_TRUE(writer.temporaryPath().empty());
    EXPECT_THROW(writer.commit(filled(4)), std::logic_error);
    EXPECT_EQ(readBytes(file), std::vector<std::uint8_t>(kBlockSize, 3));
}

}  // namespace
}  // namespace ps::params
