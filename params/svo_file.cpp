/*
 * Reads and writes the parameter block as a configuration file on top of the user-file helpers,
 * turning their UserFileError into the FileError message the user sees. Reading copies only the
 * bytes the file gave into the start of the block. Writing goes through SvoFileWriter: its
 * constructor prepares a FileReplacement and its commit hands that the block's bytes, and
 * writeSvoFile runs both steps in sequence.
 */
#include "params/svo_file.h"

#include "common/path_text.h"
#include "common/user_file.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>

namespace ps::params {

std::size_t readSvoFile(const std::filesystem::path& path, ParamBlock& block) {
    std::string content;
    try {
        // A FIFO or device is refused, not waited on.
        content = files::readRegularFileStart(path, block.size());
    } catch (const files::UserFileError&) {
        throw FileError("Cannot open file " + pathText(path));
    }
    // content holds at most block.size() bytes, so the copy stays inside the block; a 40-byte file
    // overwrites bytes 0..39 only.
    std::copy(content.begin(), content.end(), block.begin());
    return content.size();
}

namespace {

[[noreturn]] void cannotCreate(const std::filesystem::path& path, const files::UserFileError& error) {
    // The helper's reason follows "it", so it has to read as the rest of that sentence.
    throw FileError("Cannot create file " + pathText(path) + ": it " + error.what());
}

}  // namespace

SvoFileWriter::SvoFileWriter(std::filesystem::path path, FaultInjector faults) : target_(std::move(path)) {
    try {
        replacement_ = std::make_unique<files::FileReplacement>(target_, std::move(faults));
    } catch (const files::UserFileError& error) {
        cannotCreate(target_, error);
    }
}

void SvoFileWriter::commit(const ParamBlock& block) {
    try {
        // The block's bytes are viewed as chars in place; the view lives only for this call.
        replacement_->commit(std::string_view(reinterpret_cast<const char*>(block.data()), block.size()));
    } catch (const files::UserFileError& error) {
        cannotCreate(target_, error);
    }
}

void writeSvoFile(const std::filesystem::path& path, const ParamBlock& block) {
    SvoFileWriter writer(path);
    writer.commit(block);
}

}  // namespace ps::params
