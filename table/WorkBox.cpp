#include "table/WorkBox.h"

#include "table/SoundManager.h"

namespace morvek {

void VWorkBox::Build() {
    // The server screen has the tool box only.
    if (VisibleChatLines() > 0)
        ChatView = AddChild(std::make_unique<VChatInformation>(screenName_, VisibleChatLines()));
    Tool = AddChild(MakeTool());
    // At creation the buttons show the stored switch and the music starts (unless suppressed).
    Tool->SoundClick(TSoundButton::None);
}

void VWorkBox::AddChatLine(const std::string& sender, const std::string& receiver, const std::string& text, int kind) {
    if (ChatView) ChatView->AddChatLine(sender, receiver, text, kind);
}

bool VWorkBox::IsSoundOff() const { return GetMusicManager()->IsSoundOff(); }

}  // namespace morvek
