#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "lobby/DeveloperForm.h"
#include "sprites/MMTimer.h"

// The message test form: a saved message log, one line per message, replayed into the hall's
// dispatcher as if the server had sent it, a step at a time or all at a set interval.
namespace morvek {

class TfrmMsgTestServer final : public TDeveloperForm {
public:
    using Sink = std::function<void(const std::string& text)>;
    // Asks for a file path; false for Cancel.
    using PathPrompt = std::function<bool(const std::string& prompt, std::string& path)>;

    static constexpr uintmax_t kMaxLogBytes = uintmax_t{256} << 20;

    // `timer` paces the run (a window timer when null); `prompt` defaults to the input box.
    explicit TfrmMsgTestServer(Sink sink, std::unique_ptr<TAbstractTimer> timer = nullptr, PathPrompt prompt = {});
    ~TfrmMsgTestServer() override;

    // The memo's lines and the controls' values.
    std::vector<std::string> MemoMsg;
    std::string EditSleepTime = "100";
    bool CheckBoxIsRunAll = true;
    // 1: "*.Log", 2: "*.Txt".
    int SaveFilter = 1;

    // Keeps the part from "Received:" on of every line that has it. False (memo unchanged) when
    // the file cannot be read or is above kMaxLogBytes.
    bool LoadFile(const std::string& path);
    void Run();
    void RunAStep();
    void Stop();
    // Appends the filter's extension, asks before replacing a file; false when not written.
    bool SaveAs(const std::string& path);

    size_t Position() const { return position_; }
    TAbstractTimer& Timer() { return *timer_; }

private:
    void OnTimer(TAbstractTimer*) { RunAStep(); }
    void LoadClick();
    void SaveClick();

    Sink sink_;
    std::unique_ptr<TAbstractTimer> timer_;
    PathPrompt prompt_;
    size_t position_ = 0;
};

// Opens the form modally over the sink (the dispatcher's PushMessage); nothing unless
// DeveloperFormsEnabled(). True when it opened.
bool OpenMsgTestForm(TfrmMsgTestServer::Sink sink);

}  // namespace morvek
