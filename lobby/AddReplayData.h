#pragma once

#include <string>

#include "lobby/DeveloperForm.h"
#include "replay/ReplayFile.h"

// The form that stores a pasted shared replay in the player's replay file.
namespace morvek {

class TfrmAddReplayData final : public TDeveloperForm {
public:
    TfrmAddReplayData();
    ~TfrmAddReplayData() override;

    std::string MemoReplayData;

    // "添 加": imports the trimmed memo (nothing when blank) and reports the outcome.
    void Add();
    TReplayWriteFile& File() { return file_; }

private:
    TReplayWriteFile file_;
};

// Shows the form modally; nothing unless DeveloperFormsEnabled(). True when it opened.
bool ShowAddReplayDataForm();

}  // namespace morvek
