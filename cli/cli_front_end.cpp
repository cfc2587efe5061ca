#include "cli/cli_front_end.h"

#include <algorithm>
#include <cctype>
#include <utility>

#include "common/path_text.h"

namespace ps::cli {

std::string InfoLabels::text(link::InfoLabel label) const {
    const auto found = labels_.find(label);
    return found == labels_.end() ? std::string() : found->second;
}

void GivenFile::answer(int filterIndex, const std::filesystem::path& path) {
    filterIndex_ = filterIndex;
    path_ = pathText(path);
}

std::optional<std::string> GivenFile::chooseOpenFile(int filterIndex) {
    // The path is offered only to the dialog whose filter entry matches the one it was given for;
    // any other filter cancels.
    if (filterIndex_ != filterIndex) return std::nullopt;
    return path_;
}

TerminalConfirmation::TerminalConfirmation(Policy policy, std::istream* input, std::ostream& err)
    : policy_(policy), input_(input), err_(err) {}

bool TerminalConfirmation::confirm(const std::string& question) {
    // The question is recorded before the answer, so a caller can tell that it was asked even when
    // the answer is No.
    question_ = question;
    err_ << question << '\n';
    switch (policy_) {
    case Policy::yes:
        err_ << "Answered Yes (--yes).\n" << std::flush;
        answer_ = true;
        break;
    case Policy::ask: {
        err_ << "Update with this firmware? [y/N] " << std::flush;
        std::string reply;
        // A null input or end of input counts as an empty reply, which means No.
        if (input_ == nullptr || !std::getline(*input_, reply)) reply.clear();
        const auto blank = [](unsigned char character) { return std::isspace(character) != 0; };
        // Leading and trailing whitespace is trimmed and the reply lower-cased, so " Yes\r" and
        // "Y" are both accepted.
        reply.erase(reply.begin(), std::find_if_not(reply.begin(), reply.end(), blank));
        reply.erase(std::find_if_not(reply.rbegin(), reply.rend(), blank).base(), reply.end());
        std::transform(reply.begin(), reply.end(), reply.begin(),
                       [](unsigned char character) { return static_cast<char>(std::tolower(character)); });
        answer_ = reply == "y" || reply == "yes";
        break;
    }
    case Policy::no:
        err_ << "Answered No: there is no terminal to ask on; give --yes to answer Yes.\n" << std::flush;
        answer_ = false;
        break;
    }
    return answer_;
}

}  // namespace ps::cli
