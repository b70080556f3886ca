/*
 * A developer form that replays logged received messages. Loading a file keeps only the lines
 * containing "Received:", from the marker on. Each message is a marker line plus the following
 * lines without one, and it is passed to the sink either one per Run click or all of them on the
 * timer. position_ is the cursor into MemoMsg that these share: LoadFile and Stop reset it, a
 * run-all restarts it, and RunAStep advances it. The lines can be edited in the memo and saved
 * back to a .Log or .Txt file.
 */
#include "lobby/MsgTestServer.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "foundation/Convert.h"
#include "net/DebugWriteLog.h"
#include "net/ProcessCtrl.h"
#include "platform/DebugOutput.h"
#include "platform/FileContents.h"
#include "platform/Paths.h"
#include "platform/StringList.h"
#include "platform/TextCase.h"
#include "sprites/MessageBox.h"

namespace morvek {
namespace {

constexpr char kMarker[] = "Received:";
// The log's escape for a carriage return, turned back into CR before sending.
constexpr char kCrMark[] = "{/#13/}";
// The timer interval never goes below this.
constexpr int32_t kMinSleepMs = 10;

bool EndsWithUpper(const std::string& name, const std::string& upperEnding) {
    // Only the name is upper-cased, so callers pass the ending already in upper case; ".log" thus
    // matches ".LOG".
    const std::string upper = platform::UpperAsciiGbk(name);
    return upper.size() >= upperEnding.size() &&
           upper.compare(upper.size() - upperEnding.size(), upperEnding.size(), upperEnding) == 0;
}

std::string ReplaceMarks(std::string text) {
    // ++at steps past the inserted CR, so "a{/#13/}b" becomes "a\rb" and the scan goes on after
    // it.
    for (size_t at = 0; (at = text.find(kCrMark, at)) != std::string::npos; ++at)
        text.replace(at, sizeof kCrMark - 1, "\r");
    return text;
}

}  // namespace

TfrmMsgTestServer::TfrmMsgTestServer(Sink sink, std::unique_ptr<TAbstractTimer> timer, PathPrompt prompt)
    : TDeveloperForm("消息调试服务器", 640, 480), sink_(std::move(sink)),
      timer_(timer ? std::move(timer) : std::make_unique<TWinTimer>(&Window().Loop())), prompt_(std::move(prompt)) {
    if (!prompt_) prompt_ = [](const std::string& text, std::string& path) { return ShowInputBox(text, path); };
    // The timer stays off until Run in run-all mode turns it on.
    timer_->SetEnabled(false);
    timer_->SetOnTimer(TTimerEvent::Of<&TfrmMsgTestServer::OnTimer>(this));
    AddControl({"btnLoad", Kind::Button, "载入(&O)...", {4, 4, 84, 28}, [this] { LoadClick(); }});
    AddControl({"LabelSleep", Kind::Label, "间隔(ms):", {90, 8, 150, 28}});
    AddControl({"EditSleepTime", Kind::Edit, EditSleepTime, {152, 4, 212, 28}, {}, [this](const std::string& text) {
                    EditSleepTime = text;
                }});
    AddControl({"CheckBoxIsRunAll",
                Kind::CheckBox,
                "全部执行",
                {218, 4, 298, 28},
                [this] { CheckBoxIsRunAll = ControlChecked("CheckBoxIsRunAll"); },
                {},
                CheckBoxIsRunAll});
    AddControl({"btnRun", Kind::Button, "执行(&R)", {304, 4, 384, 28}, [this] { Run(); }});
    AddControl({"BitBtnStop", Kind::Button, "停止(&T)", {390, 4, 470, 28}, [this] { Stop(); }});
    AddControl({"btnSaveAs", Kind::Button, "保存(&S)...", {476, 4, 556, 28}, [this] { SaveClick(); }});
    // The save dialog's filter choice.
    AddControl({"SaveFilter", Kind::CheckBox, "*.Txt", {562, 4, 636, 28}, [this] {
                    SaveFilter = ControlChecked("SaveFilter") ? 2 : 1;
                }});
    // Edits in the memo replace MemoMsg line by line, so Run and SaveAs see the edited text.
    AddControl({"MemoMsg", Kind::Memo, "", {0, 32, 640, 480}, {}, [this](const std::string& text) {
                    platform::StringList lines;
                    lines.SetText(text);
                    MemoMsg.clear();
                    for (size_t i = 0; i < lines.Count(); ++i) MemoMsg.push_back(lines[i]);
                }});
}

// The timer is stopped so no tick reaches the form being destroyed.
TfrmMsgTestServer::~TfrmMsgTestServer() { timer_->SetEnabled(false); }

bool TfrmMsgTestServer::LoadFile(const std::string& path) {
    const std::string resolved = platform::Paths::Resolve(path);
    std::error_code error;
    const uintmax_t size = std::filesystem::file_size(resolved, error);
    // The size is checked before reading; a missing file, or one over kMaxLogBytes, is refused
    // with a debug line.
    if (error || size > kMaxLogBytes) {
        platform::DebugOutput("message test: cannot load " + path);
        return false;
    }
    std::string bytes;
    if (platform::ReadFileContents(resolved, bytes) != platform::FileRead::Ok) return false;
    platform::StringList lines;
    lines.SetText(bytes);
    std::vector<std::string> kept;
    for (size_t i = 0; i < lines.Count(); ++i) {
        const size_t at = lines[i].find(kMarker);
        // Each kept line starts at the marker: "12:00 Received:abc" is kept as "Received:abc".
        if (at != std::string::npos) kept.push_back(lines[i].substr(at));
    }
    MemoMsg = std::move(kept);
    // The replay restarts from the first message of the new file.
    position_ = 0;
    // The memo breaks its lines at CR.
    std::string shown;
    for (size_t i = 0; i < MemoMsg.size(); ++i) {
        if (i > 0) shown += '\r';
        shown += MemoMsg[i];
    }
    SetControlText("MemoMsg", shown);
    return true;
}

void TfrmMsgTestServer::Run() {
    // Stopping first means a second Run click restarts instead of running two schedules.
    timer_->SetEnabled(false);
    if (CheckBoxIsRunAll) {
        position_ = 0;
        // For example, "5" gives 10 ms, and text that is not a number gives 100.
        timer_->SetInterval(static_cast<uint32_t>(std::max(kMinSleepMs, StrToIntDef(EditSleepTime, 100))));
        timer_->SetEnabled(true);
    } else {
        RunAStep();
    }
}

void TfrmMsgTestServer::RunAStep() {
    // One CR or LF off each end, then the start marker: only a line that has it opens a message.
    const auto prepare = [](std::string line, bool& start) {
        if (!line.empty() && (line.front() == '\r' || line.front() == '\n')) line.erase(0, 1);
        if (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
        const size_t at = line.find(kMarker);
        start = at != std::string::npos;
        // Everything up to and including the marker is removed.
        if (start) line.erase(0, at + sizeof kMarker - 1);
        return ReplaceMarks(std::move(line));
    };
    // A line without the marker is passed over: position_ moves on and nothing is sent.
    if (position_ < MemoMsg.size()) {
        bool start = false;
        std::string message = prepare(MemoMsg[position_++], start);
        if (start) {
            // Lines "Received:a", "b", "Received:c" send "a\nb" and leave position_ at 2.
            while (position_ < MemoMsg.size()) {
                bool next = false;
                const std::string more = prepare(MemoMsg[position_], next);
                if (next) break;
                message += "\n" + more;  // the log wrote this LF raw, splitting the message
                ++position_;
            }
            if (sink_) sink_(message);
        }
    }
    // Once the end is reached the timer stops, which ends a run-all.
    if (position_ >= MemoMsg.size()) timer_->SetEnabled(false);
}

void TfrmMsgTestServer::Stop() {
    timer_->SetEnabled(false);
    // Stop also rewinds, so the next single step starts again at the top.
    position_ = 0;
}

bool TfrmMsgTestServer::SaveAs(const std::string& path) {
    std::string name = path;
    // "trace" becomes "trace.Log", while "TRACE.log" stays as it is.
    if (SaveFilter == 1 && !EndsWithUpper(name, ".LOG")) name += ".Log";
    if (SaveFilter == 2 && !EndsWithUpper(name, ".TXT")) name += ".txt";
    // Declining the overwrite returns false without writing.
    if (platform::Paths::FileExists(name) &&
        !MessageDisplay().Confirm("文件\"" + name + "\"已经存在,要覆盖吗?", "文件覆盖:")) {
        return false;
    }
    platform::StringList lines;
    for (const auto& line : MemoMsg) lines.Add(line);
    return platform::ReplaceFileContents(platform::Paths::Resolve(name), lines.Text());
}

void TfrmMsgTestServer::LoadClick() {
    std::string path;
    // A cancelled prompt loads nothing.
    if (prompt_("(*.Log;*.Txt)", path)) LoadFile(path);
}

void TfrmMsgTestServer::SaveClick() {
    std::string path;
    if (prompt_(SaveFilter == 1 ? "*.Log" : "*.Txt", path)) SaveAs(path);
}

bool OpenMsgTestForm(TfrmMsgTestServer::Sink sink) {
    // No form is made when developer forms are off.
    if (!DeveloperFormsEnabled()) {
        platform::DebugOutput("message test form not opened: developer forms are off");
        return false;
    }
    WriteDebugLog("message test form opened");
    // The form lives on the stack until ShowModal returns.
    TfrmMsgTestServer form(std::move(sink));
    form.ShowModal();
    return true;
}

}  // namespace morvek
