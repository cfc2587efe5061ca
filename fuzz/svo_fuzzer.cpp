// Configuration file (*.svo) contents as show, diff and write decode them:
// the first byte chooses the editor page, the next 95 bytes are the first
// file's block, the following 95 the second's (a short file fills only its
// own length, as OPEN reads it). Both are decoded, listed, compared, and the
// first is encoded back as WRITE does (twice: the same editor must give the
// same bytes) and decoded again. Decoding and encoding need not round-trip:
// some overload time bytes come back one lower by design (spin_conversions.h).

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "cli/block_comparison.h"
#include "cli/settings_listing.h"
#include "params/editor_codec.h"
#include "params/editor_state.h"
#include "params/param_block.h"

namespace {

using ps::params::EditorPage;
using ps::params::ParamBlock;

ps::params::EditorState decoded(const ParamBlock& block, EditorPage page) {
    ps::params::EditorState editor('.');
    if (page == EditorPage::FamilyA) ps::params::ShowParamsFamilyA(editor, block.data());
    else ps::params::ShowParamsFamilyB(editor, block.data());
    return editor;
}

std::string listing(const ps::params::EditorState& editor, EditorPage page) {
    std::string text;
    for (const ps::cli::SettingLine& line : ps::cli::listSettings(editor, page)) {
        text += line.key + "|" + line.text + "|" + line.value.dump() + "\n";
    }
    return text;
}

ParamBlock blockFrom(const std::uint8_t* data, std::size_t size) {
    ParamBlock block{};
    std::copy_n(data, std::min(size, block.size()), block.begin());
    return block;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const EditorPage page = (data[0] & 1) != 0 ? EditorPage::FamilyB : EditorPage::FamilyA;
    ++data;
    --size;
    const ParamBlock first = blockFrom(data, size);
    const std::size_t rest = size > first.size() ? size - first.size() : 0;
    const ParamBlock second = blockFrom(data + (size - rest), rest);

    // show
    const ps::params::EditorState editor = decoded(first, page);
    static_cast<void>(listing(editor, page));
    static_cast<void>(ps::cli::settingsObject(ps::cli::listSettings(editor, page)).dump());
    // diff
    static_cast<void>(listing(decoded(second, page), page));
    static_cast<void>(ps::cli::uninterpretedDifferences(page, first, second));
    // write: the editor encoded over the file's own block
    ParamBlock written = first;
    if (page == EditorPage::FamilyA) ps::params::CollectParamsFamilyA(editor, written.data());
    else ps::params::CollectParamsFamilyB(editor, written.data());
    ParamBlock writtenAgain = written;
    if (page == EditorPage::FamilyA) ps::params::CollectParamsFamilyA(editor, writtenAgain.data());
    else ps::params::CollectParamsFamilyB(editor, writtenAgain.data());
    if (writtenAgain != written) std::abort();
    static_cast<void>(listing(decoded(written, page), page));
    return 0;
}
