#include "params/svo_file.h"

#include "common/user_file.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <stdexcept>
#include <system_error>
#include <utility>

#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif

namespace ps::params {
namespace {

#if defined(_WIN32)
std::FILE* openFile(const std::filesystem::path& path, const wchar_t* mode) { return _wfopen(path.c_str(), mode); }
#define PS_FILE_MODE(text) L##text
#else
std::FILE* openFile(const std::filesystem::path& path, const char* mode) { return std::fopen(path.c_str(), mode); }
#define PS_FILE_MODE(text) text
#endif

bool syncToDisk(std::FILE* file) {
#if defined(_WIN32)
    return _commit(_fileno(file)) == 0;
#else
    return fsync(fileno(file)) == 0;
#endif
}

// Bytes a simulated failing write gets out before it fails, so that the
// failure leaves a short temporary file behind for the cleanup to remove.
constexpr std::size_t kPartialWriteBytes = 10;

std::filesystem::path temporaryNameFor(const std::filesystem::path& target, unsigned attempt) {
    static std::atomic<unsigned> counter{0};
    const auto ticks = static_cast<unsigned long long>(std::chrono::steady_clock::now().time_since_epoch().count());
    std::string suffix = ".";
    suffix += std::to_string(ticks % 1000000u);
    suffix += '-';
    suffix += std::to_string(counter++);
    suffix += '-';
    suffix += std::to_string(attempt);
    suffix += ".tmp";
    std::filesystem::path name = target;
    name += suffix;
    return name;
}

}  // namespace

std::string pathText(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

std::size_t readSvoFile(const std::filesystem::path& path, ParamBlock& block) {
    std::string content;
    try {
        // A FIFO or device is refused, not waited on.
        content = files::readRegularFileStart(path, block.size());
    } catch (const files::UserFileError&) {
        throw FileError("Cannot open file " + pathText(path));
    }
    std::copy(content.begin(), content.end(), block.begin());
    return content.size();
}

SvoFileWriter::SvoFileWriter(std::filesystem::path path, FaultInjector faults)
    : target_(std::move(path)), faults_(std::move(faults)) {
    std::error_code error;
    // An existing target must be one we could create the file over: not a
    // directory, and writable (a read-only file is not silently replaced).
    const std::filesystem::file_status status = std::filesystem::status(target_, error);
    if (std::filesystem::is_directory(status)) fail();
    if (std::filesystem::exists(status)) {
        std::FILE* existing = openFile(target_, PS_FILE_MODE("r+b"));
        if (existing == nullptr) fail();
        if (std::fclose(existing) != 0) fail();
    }
    for (unsigned attempt = 0; attempt < 16 && file_ == nullptr; ++attempt) {
        const std::filesystem::path candidate = temporaryNameFor(target_, attempt);
        errno = 0;
        file_ = openFile(candidate, PS_FILE_MODE("wbx"));  // never over an existing file
        if (file_ != nullptr) {
            temporary_ = candidate;
        } else if (errno != EEXIST) {
            break;
        }
    }
    if (file_ == nullptr) fail();
}

SvoFileWriter::~SvoFileWriter() {
    if (!done_) discardTemporary();
}

bool SvoFileWriter::stageAllowed(SvoWriteStage stage) const { return !faults_ || faults_(stage); }

void SvoFileWriter::commit(const ParamBlock& block) {
    if (done_ || file_ == nullptr) throw std::logic_error("SvoFileWriter: commit without an open temporary file");

    if (!stageAllowed(SvoWriteStage::write)) {
        // What a full disk does: part of the data goes out, then the write fails.
        if (std::fwrite(block.data(), 1, kPartialWriteBytes, file_) != kPartialWriteBytes) fail();
        if (std::fflush(file_) != 0) fail();
        fail();
    }
    if (std::fwrite(block.data(), 1, block.size(), file_) != block.size()) fail();
    if (!stageAllowed(SvoWriteStage::flush) || std::fflush(file_) != 0) fail();
    if (!stageAllowed(SvoWriteStage::sync) || !syncToDisk(file_)) fail();
    if (!stageAllowed(SvoWriteStage::close)) fail();
    std::FILE* file = std::exchange(file_, nullptr);
    if (std::fclose(file) != 0) fail();

    std::error_code error;
    if (!stageAllowed(SvoWriteStage::rename)) fail();
    std::filesystem::rename(temporary_, target_, error);
    if (error) fail();
    temporary_.clear();
    done_ = true;
}

void SvoFileWriter::fail() {
    discardTemporary();
    done_ = true;
    throw FileError("Cannot create file " + pathText(target_));
}

void SvoFileWriter::discardTemporary() noexcept {
    // Already failing: the results only matter in that the file goes away,
    // and there is nobody left to tell if even that fails.
    if (file_ != nullptr) {
        static_cast<void>(std::fclose(file_));
        file_ = nullptr;
    }
    if (!temporary_.empty()) {
        std::error_code error;
        static_cast<void>(std::filesystem::remove(temporary_, error));
        temporary_.clear();
    }
}

void writeSvoFile(const std::filesystem::path& path, const ParamBlock& block) {
    SvoFileWriter writer(path);
    writer.commit(block);
}

}  // namespace ps::params
