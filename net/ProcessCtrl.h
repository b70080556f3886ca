#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "foundation/Method.h"
#include "foundation/unitInter.h"

namespace morvek {

// The program's modal boxes as the documents and screens use them. Texts are plain: a display that
// shows markup escapes them first, since server error texts reach it unchanged. Each call runs a
// nested loop until the player answers, so posted messages (and frees) happen inside it.
class IMessageDisplay {
public:
    virtual ~IMessageDisplay() = default;
    virtual void ShowMessage(const std::string& text, const std::string& caption) = 0;
    // True for OK.
    virtual bool Confirm(const std::string& text, const std::string& caption) = 0;
    // Closes itself after ms.
    virtual void ShowTimedMessage(const std::string& text, uint32_t ms) = 0;
    // Answers defaultOk when nobody answers within ms.
    virtual bool ShowTimedConfirm(const std::string& text, uint32_t ms, bool defaultOk) = 0;
};

// The display every process controller uses (main thread). Null puts the default back; the
// previously installed display (or null) is returned.
IMessageDisplay* SetMessageDisplay(IMessageDisplay* display);
IMessageDisplay& MessageDisplay();
// The default display: the message-box unit installs its own here. Until one is installed (and
// after null) the default writes each text to the debug output and answers Cancel, or defaultOk.
void SetDefaultMessageDisplay(IMessageDisplay* display);

class TProcessCtrl;
using TProcessFinishEvent = Method<void(TProcessCtrl*)>;

// Base of the documents, the dispatchers and the screen processes: a hidden window, the finish
// callback through which the owner learns that the step has ended, a start and the message display.
class TProcessCtrl : public VMsgObject {
public:
    // The owner is borrowed and may be null.
    explicit TProcessCtrl(VObject* owner = nullptr);
    ~TProcessCtrl() override;
    TProcessCtrl(const TProcessCtrl&) = delete;
    TProcessCtrl& operator=(const TProcessCtrl&) = delete;

    // Calls OnFinish with this object when one is set. The owner frees the object later, from a
    // message of its own, never inside the callback.
    virtual void Finish();
    virtual void Start() = 0;
    // A modal box with the text and an OK button; the numbers are not used here.
    virtual void ShowMessage(const std::string& text, int32_t kind, int32_t param1, int32_t param2);

    void ShowInfo(const std::string& text, int32_t kind) { ShowMessage(text, kind, 0, 0); }
    // The OK/Cancel box asking whether to leave the game; true for OK.
    bool ConfirmLeaveGame();

    void SetOnFinish(TProcessFinishEvent event) { OnFinish = event; }
    TProcessFinishEvent GetOnFinish() const { return OnFinish; }
    VObject* GetOwner() const { return Owner; }
    // Expires when the object is freed, as the sprites' tokens do: code that opened a box (a nested
    // loop in which a posted message may free the caller) checks it before touching the object.
    std::weak_ptr<void> Alive() const { return life_; }

protected:
    TProcessFinishEvent OnFinish;
    VObject* Owner;

private:
    std::shared_ptr<char> life_;
};

// The question of ConfirmLeaveGame.
constexpr char kLeaveGameQuestion[] = "   您真的想离开游戏吗？ ";

}  // namespace morvek
