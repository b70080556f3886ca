/*
 * Lets a developer paste shared replay text into a memo and add it to the player's replay file in
 * the program folder. The memo's OnEdit callback copies each edit into MemoReplayData, so Add
 * reads that field rather than the control. ShowAddReplayDataForm logs, then runs the form
 * modally, and the destructor closes the file.
 */
#include "lobby/AddReplayData.h"

#include "net/DebugWriteLog.h"
#include "net/ProcessCtrl.h"
#include "platform/DebugOutput.h"
#include "platform/Paths.h"
#include "platform/TextLines.h"

namespace morvek {

TfrmAddReplayData::TfrmAddReplayData()
    : TDeveloperForm("添加玩家录像数据", 650, 350),
      file_("MORVEK", platform::Paths::ProgramFolder() + "MORVEKReplay.rpy", 5, 0) {
    AddControl({"btnAdd", Kind::Button, "添 加", {4, 4, 84, 28}, [this] { Add(); }});
    AddControl({"MemoReplayData", Kind::Memo, "", {0, 32, 650, 350}, {}, [this](const std::string& text) {
                    MemoReplayData = text;
                }});
}

TfrmAddReplayData::~TfrmAddReplayData() { file_.CloseFile(); }

void TfrmAddReplayData::Add() {
    const std::string text(platform::TrimBlanks(MemoReplayData));
    if (text.empty()) return;
    const bool added = file_.ImportShareText(text, true);
    MessageDisplay().ShowMessage(
        added ? "玩家录像数据加入成功！你可以从录像回放中回放最后一局来重现此牌局。" : "玩家录像数据加入失败！",
        "提示信息");
}

bool ShowAddReplayDataForm() {
    if (!DeveloperFormsEnabled()) {
        platform::DebugOutput("add replay data form not opened: developer forms are off");
        return false;
    }
    WriteDebugLog("add replay data form opened");
    TfrmAddReplayData form;
    // Blocks until the window closes; the form and its file are destroyed on return.
    form.ShowModal();
    return true;
}

}  // namespace morvek
