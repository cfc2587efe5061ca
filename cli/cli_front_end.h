#pragma once
// The front end the command line lends the core in place of the window: it
// keeps what the core shows (labels, indicator, DEFAULT availability, poll
// timer state), answers the file dialogs with the file named on the command
// line, and answers the firmware model question by option or on a terminal.
// No event loop runs: the poll ticks only when a command calls tmr1Timer().

#include <filesystem>
#include <istream>
#include <map>
#include <optional>
#include <ostream>
#include <string>

#include "firmware/confirmation.h"
#include "link/front_end.h"
#include "params/params_front_end.h"

namespace ps::cli {

// The connection indicator and the six servo information labels.
class InfoLabels : public link::LinkDisplay {
public:
    void showConnection(bool connected) override { connected_ = connected; }
    void setInfoLabel(link::InfoLabel label, const std::string& text) override { labels_[label] = text; }

    bool connected() const { return connected_; }
    // The label's text, or an empty text when the core never set it.
    std::string text(link::InfoLabel label) const;

private:
    bool connected_ = false;
    std::map<link::InfoLabel, std::string> labels_;
};

// tmr1: only its state is kept.
class PollTimerState : public link::PollTimer {
public:
    void start() override { active_ = true; }
    void stop() override { active_ = false; }
    bool isActive() const override { return active_; }

private:
    bool active_ = false;
};

// The editor page and the DEFAULT button (enabled at start, as in the window).
class EditorPageState : public params::ParamsDisplay {
public:
    void showEditorPage(params::EditorPage page) override { page_ = page; }
    void setDefaultEnabled(bool enabled) override { defaultEnabled_ = enabled; }
    bool isDefaultEnabled() const override { return defaultEnabled_; }

    params::EditorPage page() const { return page_; }

private:
    params::EditorPage page_ = params::EditorPage::FamilyA;
    bool defaultEnabled_ = true;
};

// The open dialog answers with the file given for its filter entry (as
// UTF-8 text, as a dialog does); any other question is cancelled (the
// command line never saves through it).
class GivenFile : public params::FileChooser {
public:
    void answer(int filterIndex, const std::filesystem::path& path);

    std::optional<std::string> chooseOpenFile(int filterIndex) override;
    std::optional<std::string> chooseSaveFile() override { return std::nullopt; }

private:
    std::optional<int> filterIndex_;
    std::string path_;
};

// The firmware model question. The question goes to `err`; the answer is
// Yes with --yes, asked on a terminal, No otherwise.
class TerminalConfirmation : public firmware::ConfirmationDialog {
public:
    enum class Policy {
        yes,  // --yes was given
        ask,  // read "y" / "yes" from `input` (a terminal)
        no,   // nobody to ask
    };
    // `input` may be null with the policies yes and no; streams outlive this.
    TerminalConfirmation(Policy policy, std::istream* input, std::ostream& err);

    bool confirm(const std::string& question) override;

    // The last question asked and its answer (for JSON output).
    const std::optional<std::string>& question() const { return question_; }
    bool answer() const { return answer_; }

private:
    Policy policy_;
    std::istream* input_;
    std::ostream& err_;
    std::optional<std::string> question_;
    bool answer_ = false;
};

}  // namespace ps::cli
