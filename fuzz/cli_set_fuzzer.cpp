// Values of the CLI's set command: every line of the input is one
// FIELD=VALUE argument, parsed and applied to the editor of the demo servo's
// settings (the first byte chooses the page). A bad value must be refused
// with a UsageError and leave the editor unchanged; an accepted one is listed
// as set lists the result.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "cli/cli_error.h"
#include "cli/field_assignment.h"
#include "cli/settings_listing.h"
#include "params/editor_codec.h"
#include "params/editor_state.h"
#include "sim/demo_servo.h"

namespace {

std::string listing(const ps::params::EditorState& editor, ps::params::EditorPage page) {
    std::string text;
    for (const ps::cli::SettingLine& line : ps::cli::listSettings(editor, page)) text += line.text + "\n";
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const auto page = (data[0] & 1) != 0 ? ps::params::EditorPage::FamilyB : ps::params::EditorPage::FamilyA;
    static const ps::sim::ServoBlock block = ps::sim::demoServoBlock();
    ps::params::EditorState editor('.');
    if (page == ps::params::EditorPage::FamilyA) ps::params::ShowParamsFamilyA(editor, block.data());
    else ps::params::ShowParamsFamilyB(editor, block.data());

    std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view argument = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        const ps::params::EditorState before = editor;
        try {
            ps::cli::applyAssignment(editor, page, ps::cli::parseAssignment(argument));
            static_cast<void>(listing(editor, page));  // what set prints afterwards
        } catch (const ps::cli::UsageError&) {
            if (!(editor == before)) std::abort();  // a refusal changes nothing
        }
    }
    return 0;
}
