// Reading and writing configuration files.
#include "params/svo_file.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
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

TEST_F(SvoFile, CreationFailuresNameTheChosenPathAndWhy) {
    const std::pair<fs::path, std::string> cases[] = {
        {path("no-such-directory") / "out.svo", "cannot be created: No such file or directory"},
        {directory_, "is a directory, not a regular file"},
    };
    for (const auto& [file, reason] : cases) {
        try {
            SvoFileWriter writer(file);
            ADD_FAILURE() << "no error for " << file;
        } catch (const FileError& error) {
            EXPECT_EQ(std::string(error.what()), "Cannot create file " + file.string() + ": it " + reason);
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
                EXPECT_THAT(std::string(error.what()), ::testing::StartsWith("Cannot create file " + file.string() + ": it "));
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
        EXPECT_EQ(std::string(error.what()),
                  "Cannot create file " + file.string() + ": it is a directory now, not a regular file");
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

// --- saving never destroys what it replaces -------------------------------

// A file that is not regular is never replaced, renamed over or written to:
// the save is refused and the node stays what it was.
TEST_F(SvoFile, NonRegularTargetsAreRefusedAndLeftAsTheyWere) {
    ASSERT_EQ(::mkfifo(path("pipe.svo").c_str(), 0600), 0);
    const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socketPath = path("socket.svo").string();
    ASSERT_LT(socketPath.size(), sizeof address.sun_path);
    std::copy(socketPath.begin(), socketPath.end(), address.sun_path);
    ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    std::vector<std::pair<std::string, std::string>> cases = {{"pipe.svo", "a FIFO"}, {"socket.svo", "a socket"}};
    // A device node of the test's own (the null device's numbers), never a
    // real one in /dev. Making one needs the privilege to.
    if (::mknod(path("device.svo").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0) {
        cases.emplace_back("device.svo", "a character device");
    } else {
        std::printf("device node case not run: mknod refused (%s)\n", std::strerror(errno));
    }
    fs::create_symlink("pipe.svo", path("link-to-pipe.svo"));
    cases.emplace_back("link-to-pipe.svo", "a FIFO");

    for (const auto& [name, kind] : cases) {
        const fs::file_type before = fs::symlink_status(path(name)).type();
        try {
            writeSvoFile(path(name), filled(0x33));
            ADD_FAILURE() << "no error for " << name;
        } catch (const FileError& error) {
            EXPECT_EQ(std::string(error.what()),
                      "Cannot create file " + path(name).string() + ": it is " + kind + ", not a regular file");
        }
        EXPECT_EQ(fs::symlink_status(path(name)).type(), before) << name;
    }
    ::close(listener);
    EXPECT_EQ(entries().size(), cases.size()) << "no temporary file left";
}

// A symbolic link (a chain of them too) stays a link; the file it points to
// gets the new content. A link to a file not there yet creates that file.
TEST_F(SvoFile, SymbolicLinksAreFollowedAndKept) {
    ASSERT_TRUE(fs::create_directory(path("real")));
    writeBytes(path("real") / "target.svo", counting(95, 1));
    fs::create_symlink("real/target.svo", path("link.svo"));
    fs::create_symlink(path("link.svo"), path("chain.svo"));
    fs::create_symlink("real/new.svo", path("dangling.svo"));

    writeSvoFile(path("chain.svo"), filled(0x44));
    EXPECT_TRUE(fs::is_symlink(path("chain.svo")));
    EXPECT_TRUE(fs::is_symlink(path("link.svo")));
    EXPECT_EQ(readBytes(path("real") / "target.svo"), std::vector<std::uint8_t>(kBlockSize, 0x44));

    writeSvoFile(path("dangling.svo"), filled(0x45));
    EXPECT_TRUE(fs::is_symlink(path("dangling.svo")));
    EXPECT_EQ(readBytes(path("real") / "new.svo"), std::vector<std::uint8_t>(kBlockSize, 0x45));
    std::vector<fs::path> inReal;
    for (const auto& entry : fs::directory_iterator(path("real"))) inReal.push_back(entry.path().filename());
    std::sort(inReal.begin(), inReal.end());
    EXPECT_EQ(inReal, (std::vector<fs::path>{"new.svo", "target.svo"}));
}

// The replaced file keeps its mode, and its owner and group where the
// process may set them (root here); a new file gets 0666 less the umask.
TEST_F(SvoFile, ModeAndOwnerOfTheReplacedFileAreKept) {
    const fs::path file = path("kept.svo");
    writeBytes(file, counting(95, 1));
    ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
    const bool root = ::geteuid() == 0;
    if (root) {
        ASSERT_EQ(::chown(file.c_str(), 1234, 2345), 0);
    }
    writeSvoFile(file, filled(0x55));
    struct stat status {};
    ASSERT_EQ(::stat(file.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0640u);
    if (root) {
        EXPECT_EQ(status.st_uid, 1234u);
        EXPECT_EQ(status.st_gid, 2345u);
    } else {
        std::printf("owner case not run: only root can give a file another owner\n");
    }
    EXPECT_EQ(readBytes(file), std::vector<std::uint8_t>(kBlockSize, 0x55));

    const mode_t mask = ::umask(027);
    writeSvoFile(path("fresh.svo"), filled(0x56));
    ::umask(mask);
    ASSERT_EQ(::stat(path("fresh.svo").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0640u);
}

// Runs `action` as an unprivileged user: root may create files in any
// folder, so a read-only folder refuses nothing to root. As root the action
// runs in a child process as user and group 65534 (nobody). The result is
// the action's, or -1 when the child could not drop its privileges.
int withoutPrivileges(const std::function<int()>& action) {
    if (::geteuid() != 0) return action();
    const pid_t child = ::fork();
    if (child == 0) {
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(255);
        ::_exit(action());
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status) == 255 ? -1 : WEXITSTATUS(status);
}

// A folder that takes no new file (read-only for the user) does not stop a
// save to a writable file in it: the file is written directly. A new file
// there cannot be made.
TEST_F(SvoFile, AWritableFileInAReadOnlyFolderIsWrittenDirectly) {
    const fs::path folder = path("read-only");
    ASSERT_TRUE(fs::create_directory(folder));
    const fs::path file = folder / "settings.svo";
    writeBytes(file, counting(200, 1));  // longer than a block: cut to 95 bytes
    ASSERT_EQ(::chmod(file.c_str(), 0666), 0);
    ASSERT_EQ(::chmod(folder.c_str(), 0555), 0);
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(file.c_str(), 65534, 65534), 0);
    }

    const int result = withoutPrivileges([&] {
        try {
            SvoFileWriter writer(file);
            if (writer.method() != files::ReplaceMethod::direct) return 2;
            writer.commit(filled(0x66));
        } catch (const FileError&) {
            return 1;
        }
        try {
            writeSvoFile(folder / "new.svo", filled(0x67));
            return 3;  // a new file in a read-only folder?
        } catch (const FileError&) {
        }
        return 0;
    });
    ::chmod(folder.c_str(), 0755);
    ASSERT_NE(result, -1) << "could not run as an unprivileged user";
    EXPECT_EQ(result, 0) << "1: refused, 2: not written directly, 3: a new file was made";
    EXPECT_EQ(readBytes(file), std::vector<std::uint8_t>(kBlockSize, 0x66));
    std::vector<fs::path> inFolder;
    for (const auto& entry : fs::directory_iterator(folder)) inFolder.push_back(entry.path().filename());
    EXPECT_EQ(inFolder, std::vector<fs::path>{"settings.svo"});
}

}  // namespace
}  // namespace ps::params
