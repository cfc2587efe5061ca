#pragma once
// What the parameter commands ask of their front end besides the link's log
// and labels: the editor page, the DEFAULT button and the file dialogs.

#include <optional>
#include <string>

namespace ps::params {

enum class EditorPage { FamilyA, FamilyB };  // cxtbsht1, cxtbsht4

class ParamsDisplay {
public:
    virtual ~ParamsDisplay() = default;
    virtual void showEditorPage(EditorPage page) = 0;
    // vgcrnrbtnCornerButton9 ("DEFAULT").
    virtual void setDefaultEnabled(bool enabled) = 0;
    virtual bool isDefaultEnabled() const = 0;
};

// The open and save dialogs. A front end may show a modal dialog here; the
// core makes no exchange while one is open.
class FileChooser {
public:
    virtual ~FileChooser() = default;
    // dlgOpen1 with the given filter entry selected (1: "*.svo", 2: "*.sfw").
    // The chosen path as UTF-8 text, or nothing when the user cancels.
    virtual std::optional<std::string> chooseOpenFile(int filterIndex) = 0;
    // dlgSave1; the chosen path as entered (no extension is added), UTF-8.
    virtual std::optional<std::string> chooseSaveFile() = 0;
};

}  // namespace ps::params
