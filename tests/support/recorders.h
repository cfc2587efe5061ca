#pragma once
// Front-end stand-ins for tests: they remember what the core showed.

#include <map>
#include <string>
#include <vector>

#include "link/front_end.h"
#include "params/params_front_end.h"

namespace ps::test {

// The log as a list of lines.
class RecordingLog : public link::MessageLog {
public:
    void appendLine(const std::string& line) override { lines.push_back(line); }
    void clear() override { lines.clear(); }
    void deleteLastLine() override {
        if (!lines.empty()) {
            lines.pop_back();
        }
    }
    void repaint() override { ++repaints; }

    std::vector<std::string> lines;
    int repaints = 0;
};

// The connection indicator (unset until first shown) and the six labels.
class RecordingDisplay : public link::LinkDisplay {
public:
    void showConnection(bool isConnected) override {
        connected = isConnected;
        connectionShown = true;
    }
    void setInfoLabel(link::InfoLabel label, const std::string& text) override { labels[label] = text; }

    bool connected = false;
    bool connectionShown = false;
    std::map<link::InfoLabel, std::string> labels;
};

class FakePollTimer : public link::PollTimer {
public:
    void start() override { active = true; }
    void stop() override { active = false; }
    bool isActive() const override { return active; }

    bool active = false;
};

// The editor page and DEFAULT's enabled state, kept but not shown.
class QuietParamsDisplay : public params::ParamsDisplay {
public:
    void showEditorPage(params::EditorPage) override {}
    void setDefaultEnabled(bool enabled) override { defaultEnabled = enabled; }
    bool isDefaultEnabled() const override { return defaultEnabled; }
    bool defaultEnabled = true;
};

}  // namespace ps::test
