#include "net/ProcessCtrl.h"

#include <utility>

#include "platform/DebugOutput.h"

namespace morvek {
namespace {

// Stands in until the message-box unit installs the real one: nothing can be shown, so the text
// goes to the debug output and every question gets the answer that changes nothing.
class DebugOutputDisplay final : public IMessageDisplay {
public:
    void ShowMessage(const std::string& text, const std::string&) override { Write(text); }
    bool Confirm(const std::string& text, const std::string&) override {
        Write(text);
        return false;
    }
    void ShowTimedMessage(const std::string& text, uint32_t) override { Write(text); }
    bool ShowTimedConfirm(const std::string& text, uint32_t, bool defaultOk) override {
        Write(text);
        return defaultOk;
    }

private:
    static void Write(const std::string& text) { platform::DebugOutput("Message box: " + text); }
};

DebugOutputDisplay debugOutputDisplay;
IMessageDisplay* defaultDisplay = nullptr;
IMessageDisplay* currentDisplay = nullptr;

}  // namespace

IMessageDisplay* SetMessageDisplay(IMessageDisplay* display) { return std::exchange(currentDisplay, display); }

void SetDefaultMessageDisplay(IMessageDisplay* display) { defaultDisplay = display; }

IMessageDisplay& MessageDisplay() {
    if (currentDisplay != nullptr) return *currentDisplay;
    if (defaultDisplay != nullptr) return *defaultDisplay;
    return debugOutputDisplay;
}

TProcessCtrl::TProcessCtrl(VObject* owner) : Owner(owner), life_(std::make_shared<char>()) {}

TProcessCtrl::~TProcessCtrl() = default;

void TProcessCtrl::Finish() {
    if (OnFinish) OnFinish(this);
}

void TProcessCtrl::ShowMessage(const std::string& text, int32_t, int32_t, int32_t) {
    MessageDisplay().ShowMessage(text, "");
}

bool TProcessCtrl::ConfirmLeaveGame() { return MessageDisplay().Confirm(kLeaveGameQuestion, ""); }

}  // namespace morvek
