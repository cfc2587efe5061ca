/*
 * Implements the commands that need only files: showing and comparing configuration blocks, and
 * decrypting or encrypting firmware files with the firmware key setting. loadBlock reads an *.svo
 * file or standard input into a block, decoded runs the chosen family's editor page over it, and
 * listSettings turns the editor into the lines that show and diff print. The firmware commands
 * read the whole input into memory and run TXAes on it. They write only after the cipher
 * succeeded: a decryption to a newly created file, an encryption through a FileReplacement
 * committed at the end. Every command also fills context.document, and an output of "-" goes to
 * standard output instead of a file.
 */
#include "cli/file_commands.h"

#include <cstdio>
#include <filesystem>
#include <map>


#include "cipher/txaes.h"
#include "cli/block_comparison.h"
#include "cli/cli_error.h"
#include "cli/settings_listing.h"
#include "cli/standard_streams.h"
#include "common/path_text.h"
#include "common/user_file.h"
#include "firmware/firmware_file.h"
#include "firmware/firmware_key.h"
#include "params/editor_codec.h"
#include "params/svo_file.h"

namespace ps::cli {

namespace {

namespace fs = std::filesystem;


// The block a configuration file gives OPEN in a fresh window: its bytes
// over a zero block.
params::ParamBlock loadBlock(const CommandContext& context, const fs::path& file) {
    // Standard input is read up to kSvoInputLimit; only a path given on the command line is
    // checked for existence, since standard input has no file behind it.
    const InputFile input(file, context.environment.input, kSvoInputLimit, "*.svo file");
    if (!input.fromStandardInput()) requireExistingFile(file, "*.svo file");
    // Only a warning here: show and diff still decode a file whose size is not one block.
    warnIfNotOneBlock(context, input.path(), input.name());
    params::ParamBlock block{};
    params::readSvoFile(input.path(), block);
    return block;
}

params::EditorState decoded(const params::ParamBlock& block, params::EditorPage family) {
    params::EditorState editor('.');
    // Any page other than FamilyA is decoded as FamilyB.
    if (family == params::EditorPage::FamilyA) {
        params::ShowParamsFamilyA(editor, block.data());
    } else {
        params::ShowParamsFamilyB(editor, block.data());
    }
    return editor;
}

std::string byteText(std::uint8_t byte) {
    char text[8];
    // "%02X" always gives two upper-case digits, so the text is four characters plus the null,
    // e.g. 83 gives "0x53", which fits the buffer of 8.
    std::snprintf(text, sizeof text, "0x%02X", static_cast<unsigned>(byte));
    return text;
}

// Maps a failed decryption result to the reason printed after the file name; a code not listed
// gets the generic reason.
std::string decryptionProblem(int result) {
    switch (result) {
    case cipher::kDecFileBadHeader:
        return "it is not a firmware file, or it was made with another firmware key";
    case cipher::kDecFileBadSize:
        return "it is cut or padded: its size does not match its header";
    case cipher::kDecFileTruncated:
        return "it is cut: it ends before its last block";
    case cipher::kDecFileFailed:
        return "the cipher library failed";
    default:
        return "the decryption failed";
    }
}

// Refuses an output that is the input itself: the result would replace it.
void requireDistinct(const fs::path& input, const fs::path& output) {
    // "-" names no file on disk, so it can never be the same file as the other side.
    if (isStandardStream(input) || isStandardStream(output)) return;
    std::error_code error;
    // The error_code overload does not throw: an output that does not exist yet makes it report
    // false, so a new output passes.
    if (fs::equivalent(input, output, error)) {
        throw UsageError("The output " + pathText(output) + " is the input file itself. Give another output path.");
    }
}

// A result that goes to standard output ("-").
void writeToStandardOutput(CommandContext& context, std::string_view bytes, const fs::path& output) {
    context.standardOutput.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    context.standardOutput.flush();
    // Flushed before the state is tested, so a failure while writing buffered bytes is still
    // caught here.
    if (!context.standardOutput) throw CommandFailure("Cannot write to standard output");
    context.document["output"] = pathText(output);
}

}  // namespace

void showCommand(CommandContext& context, const fs::path& file, params::EditorPage family) {
    // The family comes from the caller, not from the file: the same block reads differently on
    // each page.
    const params::ParamBlock block = loadBlock(context, file);
    const std::vector<SettingLine> settings = listSettings(decoded(block, family), family);
    for (const SettingLine& line : settings) context.print(line.text);
    context.document["family"] = familyLetter(family);
    context.document["settings"] = settingsObject(settings);
}

void diffCommand(CommandContext& context, const fs::path& first, const fs::path& second,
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
        // keys holds the first file's order, then the keys only the second file has, in its order:
        // a, b in the first and a, c in the second give a, b, c.
        keys.push_back(line.key);
        // The pointers refer into firstSettings and secondSettings, which are not changed again
        // and live until the function returns.
        firstByKey[line.key] = &line;
    }
    for (const SettingLine& line : secondSettings) {
        if (!firstByKey.contains(line.key)) keys.push_back(line.key);
        secondByKey[line.key] = &line;
    }

    nlohmann::json settingDifferences = nlohmann::json::array();
    for (const std::string& key : keys) {
        // A key missing on one side gives a null line: only the other side is printed, and JSON
        // gets null for the missing one.
        const SettingLine* firstLine = firstByKey.contains(key) ? firstByKey[key] : nullptr;
        const SettingLine* secondLine = secondByKey.contains(key) ? secondByKey[key] : nullptr;
        // Settings are compared by their shown text, so a byte change that alters no line is not
        // listed here; the byte list below may report it.
        if (firstLine != nullptr && secondLine != nullptr && firstLine->text == secondLine->text) continue;
        if (firstLine != nullptr) context.print("-" + firstLine->text);
        if (secondLine != nullptr) context.print("+" + secondLine->text);
        settingDifferences.push_back({{"key", jsonKey(key)},
                                      {"first", firstLine != nullptr ? nlohmann::json(firstLine->text) : nullptr},
                                      {"second", secondLine != nullptr ? nlohmann::json(secondLine->text) : nullptr}});
    }

    nlohmann::json byteDifferences = nlohmann::json::array();
    // Only bytes that differ in bits the editor does not read, so nothing is reported twice.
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
    // Compares the whole blocks, so "identical" can be false even when no setting line differs.
    context.document["identical"] = firstBlock == secondBlock;
    // As diff and cmp: 1 when the files differ.
    if (firstBlock != secondBlock) context.status = ExitStatus::failure;
}

void sfwDecryptCommand(CommandContext& context, const fs::path& givenInput, const fs::path& outputFile) {
    // Standard input is accepted here as well, limited to kFirmwareInputLimit.
    const InputFile source(givenInput, context.environment.input, kFirmwareInputLimit, "*.sfw firmware file");
    if (!source.fromStandardInput()) requireExistingFile(givenInput, "*.sfw firmware file");
    const fs::path& input = source.path();
    const std::string output = pathText(outputFile);
    // Checked with the paths as given, before anything is read or decrypted.
    requireDistinct(givenInput, outputFile);
    const firmware::FirmwareKey key = firmware::firmwareKeySetting();

    std::string encrypted;
    try {
        // The reason from UserFileError is spliced after "it", so it reads as a predicate; a file
        // that cannot be read is the user's input, hence UsageError.
        encrypted = files::readRegularFile(input, firmware::kMaxFirmwareFileSize);
    } catch (const files::UserFileError& error) {
        throw UsageError("Cannot decrypt firmware file " + pathText(input) + ": it " + error.what() + ". " + output +
                         " was not written.");
    }
    // Decrypted in memory: the plaintext reaches the disk only as the output
    // the user asked for.
    std::vector<std::uint8_t> plaintext;
    cipher::TXAes cipher;
    // The key length is set from the key itself before any decryption.
    cipher.SetKeyLen(static_cast<std::int32_t>(key.size()));
    const int result = cipher.AESDecData(reinterpret_cast<const std::uint8_t*>(encrypted.data()), encrypted.size(),
                                         plaintext, key.data());
    // Recorded before the result is checked, so a failing code is kept in the document too.
    context.document["result"] = result;
    if (result != cipher::kDecFileOk) {
        // A damaged or foreign file is bad input; only a failing cipher
        // library is the command's own failure.
        const std::string message = "Cannot decrypt firmware file " + source.name() + " (decryption result " +
                                    std::to_string(result) + "): " + decryptionProblem(result) + ". " + output +
                                    " was not written.";
        // Only kDecFileFailed counts as the command's own failure; every other nonzero result is
        // reported as bad input.
        if (result == cipher::kDecFileFailed) throw CommandFailure(message);
        throw UsageError(message);
    }
    const std::string_view bytes(reinterpret_cast<const char*>(plaintext.data()), plaintext.size());
    // Standard output skips the new-file rule: the plaintext is written straight to the stream.
    if (isStandardStream(outputFile)) {
        writeToStandardOutput(context, bytes, outputFile);
        return;
    }
    try {
        files::createNewFile(outputFile, bytes);
    } catch (const files::UserFileError& error) {
        const std::string reason = error.what();
        // The exact reason text decides between refusing an existing output (UsageError) and any
        // other failure to create the file (CommandFailure).
        if (reason == "already exists") {
            throw UsageError("The output " + output +
                             " already exists: the plaintext is only written to a new file. Remove it or give "
                             "another path.");
        }
        throw CommandFailure("Cannot create file " + output + ": it " + reason + ".");
    }
    context.document["output"] = output;
}

void sfwEncryptCommand(CommandContext& context, const fs::path& givenInput, const fs::path& outputFile) {
    const InputFile plaintextInput(givenInput, context.environment.input, kFirmwareInputLimit, "firmware plaintext file");
    if (!plaintextInput.fromStandardInput()) requireExistingFile(givenInput, "firmware plaintext file");
    const fs::path& input = plaintextInput.path();
    const std::string output = pathText(outputFile);
    // Checked before the input is read, so the output can never replace its own input.
    requireDistinct(givenInput, outputFile);
    const firmware::FirmwareKey key = firmware::firmwareKeySetting();

    std::string text;
    try {
        text = files::readRegularFile(input, firmware::kMaxFirmwareFileSize);
    } catch (const files::UserFileError& error) {
        throw UsageError("Cannot encrypt " + plaintextInput.name() + ": it " + error.what() + ". " + output + " was not written.");
    }
    // A lambda, so encryption runs only after the output was checked when writing to a file, and
    // directly when writing to standard output.
    const auto encrypt = [&] {
        std::vector<std::uint8_t> encrypted;
        cipher::TXAes cipher;
        cipher.SetKeyLen(static_cast<std::int32_t>(key.size()));
        // AESEncData reports failure as false, and nothing has been written when that happens.
        if (!cipher.AESEncData(reinterpret_cast<const std::uint8_t*>(text.data()), text.size(), encrypted,
                               key.data())) {
            throw CommandFailure("Cannot encrypt " + plaintextInput.name() + " into " + output + ". " + output +
                                 " was not written.");
        }
        return encrypted;
    };
    if (isStandardStream(outputFile)) {
        const std::vector<std::uint8_t> encrypted = encrypt();
        writeToStandardOutput(context,
                              std::string_view(reinterpret_cast<const char*>(encrypted.data()), encrypted.size()),
                              outputFile);
        return;
    }
    // The output is checked before the work and replaced whole at the end.
    try {
        // Constructing the replacement checks the output before the encryption; commit writes the
        // bytes at the end.
        files::FileReplacement file(outputFile);
        const std::vector<std::uint8_t> encrypted = encrypt();
        file.commit(std::string_view(reinterpret_cast<const char*>(encrypted.data()), encrypted.size()));
    } catch (const files::UserFileError& error) {
        // An existing output is no error here, unlike decryption; any failure to replace the file
        // is the command's own failure.
        throw CommandFailure("Cannot create file " + output + ": it " + error.what() + ".");
    }
    context.document["output"] = output;
}

}  // namespace ps::cli
