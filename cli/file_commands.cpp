#include "cli/file_commands.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <system_error>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include "cipher/txaes.h"
#include "cli/block_comparison.h"
#include "cli/cli_error.h"
#include "cli/settings_listing.h"
#include "cli/standard_streams.h"
#include "firmware/firmware_key.h"
#include "params/editor_codec.h"
#include "params/svo_file.h"

namespace ps::cli {

namespace {

namespace fs = std::filesystem;


// The block a configuration file gives OPEN in a fresh window: its bytes
// over a zero block.
params::ParamBlock loadBlock(const CommandContext& context, const std::string& file) {
    const InputFile input(file, context.environment.input, kSvoInputLimit, "*.svo file");
    if (!input.fromStandardInput()) requireExistingFile(file, "*.svo file");
    warnIfNotOneBlock(context, input.path(), input.name());
    params::ParamBlock block{};
    params::readSvoFile(input.path(), block);
    return block;
}

// Where a result for `output` is made: next to it, or in the temporary
// directory when it goes to standard output.
fs::path resultTarget(const std::string& output) {
    return isStandardStream(output) ? fs::temp_directory_path() / "program-software-output" : fs::path(output);
}

class SiblingTemporary;
void deliver(CommandContext& context, SiblingTemporary& result, const std::string& output);

params::EditorState decoded(const params::ParamBlock& block, params::EditorPage family) {
    params::EditorState editor('.');
    if (family == params::EditorPage::FamilyA) {
        params::ShowParamsFamilyA(editor, block.data());
    } else {
        params::ShowParamsFamilyB(editor, block.data());
    }
    return editor;
}

std::string byteText(std::uint8_t byte) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", static_cast<unsigned>(byte));
    return text;
}

// A new, empty file next to `target`, readable by the user only (it may hold
// a firmware plaintext), removed again unless kept.
class SiblingTemporary {
public:
    explicit SiblingTemporary(const fs::path& target) {
        const fs::path directory = target.has_parent_path() ? target.parent_path() : fs::path(".");
        std::string pattern = (directory / ("." + target.filename().string() + ".XXXXXX")).string();
        const int descriptor = ::mkstemp(pattern.data());
        if (descriptor < 0) {
            throw CommandFailure("Cannot create file " + target.string() + ": " + std::strerror(errno));
        }
        path_ = pattern;
        if (::close(descriptor) != 0) {
            const std::string reason = std::strerror(errno);
            discard();
            throw CommandFailure("Cannot create file " + target.string() + ": " + reason);
        }
    }
    ~SiblingTemporary() {
        if (!kept_) discard();
    }
    SiblingTemporary(const SiblingTemporary&) = delete;
    SiblingTemporary& operator=(const SiblingTemporary&) = delete;

    const fs::path& path() const { return path_; }

    // Renames the file to `target`, replacing it; throws CommandFailure.
    void keepAs(const fs::path& target) {
        std::error_code error;
        fs::rename(path_, target, error);
        if (error) throw CommandFailure("Cannot create file " + target.string() + ": " + error.message());
        kept_ = true;
    }

private:
    void discard() noexcept {
        std::error_code error;
        if (!fs::remove(path_, error) && error) {
            std::fprintf(stderr, "warning: cannot remove %s: %s\n", path_.c_str(), error.message().c_str());
        }
    }

    fs::path path_;
    bool kept_ = false;
};

std::string decryptionProblem(int result) {
    switch (result) {
    case cipher::kDecFileNotOpened:
        return "it cannot be opened, or its plaintext cannot be written";
    case cipher::kDecFileBadHeader:
        return "it is not a firmware file, or it was made with another firmware key";
    case cipher::kDecFileBadSize:
        return "it is cut or padded: its size does not match its header";
    case cipher::kDecFileTruncated:
        return "it is cut: it ends before its last block";
    case cipher::kDecFileFailed:
        return "writing its plaintext failed";
    default:
        return "the decryption failed";
    }
}

// Refuses an output that is the input itself: the result would replace it.
void requireDistinct(const std::string& input, const std::string& output) {
    if (isStandardStream(input) || isStandardStream(output)) return;
    std::error_code error;
    if (fs::equivalent(input, output, error)) {
        throw UsageError("The output " + output + " is the input file itself. Give another output path.");
    }
}

// The finished result: renamed to `output`, or copied to standard output
// (and then removed with the temporary).
void deliver(CommandContext& context, SiblingTemporary& result, const std::string& output) {
    if (isStandardStream(output)) {
        copyFileTo(result.path(), context.standardOutput);
    } else {
        result.keepAs(output);
    }
    context.document["output"] = output;
}

}  // namespace

void showCommand(CommandContext& context, const std::string& file, params::EditorPage family) {
    const params::ParamBlock block = loadBlock(context, file);
    const std::vector<SettingLine> settings = listSettings(decoded(block, family), family);
    for (const SettingLine& line : settings) context.print(line.text);
    context.document["family"] = familyLetter(family);
    context.document["settings"] = settingsObject(settings);
}

void diffCommand(CommandContext& context, const std::string& first, const std::string& second,
                 params::EditorPage family) {
    const params::ParamBlock firstBlock = loadBlock(context, first);
    const params::ParamBlock secondBlock = loadBlock(context, second);
    const std::vector<SettingLine> firstSettings = listSettings(decoded(firstBlock, family), family);
    const std::vector<SettingLine> secondSettings = listSettings(decoded(secondBlock, family), family);

    // Settings by key, in page order; a key may be listed in one file only
    // (the overload levels exist only while protection is on).
    std::vector<std::string> keys;
    std::map<std::string, const SettingLine*> firstByKey;
    std::map<std::string, const SettingLine*> secondByKey;
    for (const SettingLine& line : firstSettings) {
        keys.push_back(line.key);
        firstByKey[line.key] = &line;
    }
    for (const SettingLine& line : secondSettings) {
        if (!firstByKey.contains(line.key)) keys.push_back(line.key);
        secondByKey[line.key] = &line;
    }

    nlohmann::json settingDifferences = nlohmann::json::array();
    for (const std::string& key : keys) {
        const SettingLine* firstLine = firstByKey.contains(key) ? firstByKey[key] : nullptr;
        const SettingLine* secondLine = secondByKey.contains(key) ? secondByKey[key] : nullptr;
        if (firstLine != nullptr && secondLine != nullptr && firstLine->text == secondLine->text) continue;
        if (firstLine != nullptr) context.print("-" + firstLine->text);
        if (secondLine != nullptr) context.print("+" + secondLine->text);
        settingDifferences.push_back({{"key", jsonKey(key)},
                                      {"first", firstLine != nullptr ? nlohmann::json(firstLine->text) : nullptr},
                                      {"second", secondLine != nullptr ? nlohmann::json(secondLine->text) : nullptr}});
    }

    nlohmann::json byteDifferences = nlohmann::json::array();
    const std::vector<ByteDifference> bytes = uninterpretedDifferences(family, firstBlock, secondBlock);
    for (const ByteDifference& difference : bytes) {
        context.print("offset " + std::to_string(difference.offset) + ": " + byteText(difference.first) + " -> " +
                      byteText(difference.second));
        byteDifferences.push_back(
            {{"offset", difference.offset}, {"first", difference.first}, {"second", difference.second}});
    }
    context.document["family"] = familyLetter(family);
    context.document["settings"] = settingDifferences;
    context.document["bytes"] = byteDifferences;
    context.document["identical"] = firstBlock == secondBlock;
    // As diff and cmp: 1 when the files differ.
    if (firstBlock != secondBlock) context.status = ExitStatus::failure;
}

void sfwDecryptCommand(CommandContext& context, const std::string& givenInput, const std::string& output) {
    const InputFile source(givenInput, context.environment.input, kFirmwareInputLimit, "*.sfw firmware file");
    if (!source.fromStandardInput()) requireExistingFile(givenInput, "*.sfw firmware file");
    const std::string& input = source.path();
    requireDistinct(givenInput, output);
    const firmware::FirmwareKey key = firmware::firmwareKeySetting();

    SiblingTemporary plaintext{resultTarget(output)};
    cipher::TXAes cipher;
    cipher.SetKeyLen(static_cast<std::int32_t>(key.size()));
    const int result = cipher.AESDecFile(input, plaintext.path(), key.data());
    context.document["result"] = result;
    if (result != cipher::kDecFileOk) {
        throw CommandFailure("Cannot decrypt firmware file " + source.name() + " (decryption result " +
                             std::to_string(result) + "): " + decryptionProblem(result) + ". " + output +
                             " was not written.");
    }
    deliver(context, plaintext, output);
}

void sfwEncryptCommand(CommandContext& context, const std::string& givenInput, const std::string& output) {
    const InputFile plaintextInput(givenInput, context.environment.input, kFirmwareInputLimit, "firmware plaintext file");
    if (!plaintextInput.fromStandardInput()) requireExistingFile(givenInput, "firmware plaintext file");
    const std::string& input = plaintextInput.path();
    requireDistinct(givenInput, output);
    const firmware::FirmwareKey key = firmware::firmwareKeySetting();

    std::ifstream source(input, std::ios::binary);
    if (!source.is_open()) throw CommandFailure("Cannot open file " + plaintextInput.name());
    const std::string text((std::istreambuf_iterator<char>(source)), std::istreambuf_iterator<char>());
    if (source.bad()) throw CommandFailure("Cannot read file " + plaintextInput.name());

    // The cipher opens its source for update as well: it works on a private
    // copy, so a read-only plaintext can be encrypted too.
    SiblingTemporary copy{resultTarget(output)};
    {
        std::ofstream copyStream(copy.path(), std::ios::binary | std::ios::trunc);
        copyStream.write(text.data(), static_cast<std::streamsize>(text.size()));
        copyStream.close();
        if (!copyStream) throw CommandFailure("Cannot create file " + output + ": writing a working copy failed");
    }
    SiblingTemporary encrypted{resultTarget(output)};
    cipher::TXAes cipher;
    cipher.SetKeyLen(static_cast<std::int32_t>(key.size()));
    if (!cipher.AESEncFile(copy.path(), encrypted.path(), key.data())) {
        throw CommandFailure("Cannot encrypt " + plaintextInput.name() + " into " + output + ". " + output +
                             " was not written.");
    }
    deliver(context, encrypted, output);
}

}  // namespace ps::cli
