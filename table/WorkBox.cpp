/*
 * Holds the layout rows of the three work box variants and the building steps they share. Build
 * runs the variant's BuildFrame to set Holder, adds the chat view if MakeChat returns one, then
 * adds the tool. It finishes with SoundClick(None) so the sound buttons and music match the stored
 * switch. The table variant uses its frame bitmap as holder; the hall and server ones use an
 * empty, mouse-transparent holder along the foot or top of the screen.
 */
#include "table/WorkBox.h"

#include "foundation/GamePublic.h"
#include "table/SoundManager.h"

namespace morvek {

namespace {

// Right is left plus width and bottom is top plus height, so At(17, 9, 245, 59) gives 17, 9, 262,
// 68.
constexpr TRect At(int32_t left, int32_t top, int32_t width, int32_t height) {
    return {left, top, left + width, top + height};
}

}  // namespace

const TChatLayout& TableChatLayout() {
    // Fields in TChatLayout's declaration order; the table row sets the flag and fills the last
    // two points, while the hall row leaves them empty.
    static const TChatLayout layout{
        At(17, 9, 245, 59),  At(266, 6, 20, 63), {4, 476},  {226, 497}, {306, 79}, At(6, 80, 108, 18),
        At(236, 80, 68, 18), {172, 73},          {114, 73}, true,       {312, 43}, {329, 73}};
    return layout;
}

const TChatLayout& HallChatLayout() {
    static const TChatLayout layout{
        At(14, 9, 256, 59),  At(269, 6, 14, 63), {23, 475}, {175, 498}, {253, 79}, At(13, 79, 100, 19),
        At(182, 79, 76, 19), {278, 74},          {120, 74}, false,      {},        {}};
    return layout;
}

const TToolLayout& TableToolLayout() {
    static const TToolLayout layout = [] {
        TToolLayout l;
        l.LabelsPlaced = true;
        l.FirstLabel = At(574, 80, 71, 20);
        l.SecondLabel = At(649, 80, 71, 20);
        l.SecondLabelPlaced = true;
        l.BetShown = true;
        l.Bet = At(725, 84, 71, 10);
        l.Sound = {616, 51};
        l.Minimise = {658, 51};
        l.WindowMode = {700, 51};
        l.FullScreen = {700, 51};
        l.Exit = {742, 51};
        return l;
    }();
    return layout;
}

const TToolLayout& HallToolLayout() {
    static const TToolLayout layout = [] {
        TToolLayout l;
        // The hall shows only the first label, in its top bar.
        l.LabelsPlaced = true;
        // A negative top places the label above the holder, which sits at y 498, so -471 puts it
        // at screen y 27.
        l.FirstLabel = At(43, -471, 75, 20);
        l.LabelColor = 0xFFFFFFFF;
        l.LabelBold = true;
        l.LabelFontSize = 11;
        l.BetShown = true;
        l.Bet = At(132, -471, 75, 20);
        l.BetAdvance = 13;
        l.HasBack = true;
        l.Back = {590, 72};
        l.Sound = {631, 72};
        l.Minimise = {672, 72};
        l.WindowMode = {713, 72};
        l.FullScreen = {713, 72};
        l.Exit = {754, 72};
        return l;
    }();
    return layout;
}

const TToolLayout& ServerToolLayout() {
    static const TToolLayout layout = [] {
        TToolLayout l;
        l.HasBack = true;
        l.Back = {567, 133};
        l.Sound = {612, 133};
        l.Minimise = {657, 133};
        l.WindowMode = {702, 133};
        l.FullScreen = {702, 132};
        l.Exit = {747, 133};
        return l;
    }();
    return layout;
}

bool VWorkBoxBackground::HitTest(int32_t X, int32_t Y) {
    // A point in the transparent corner (x from 341, y up to 39) misses even where the bitmap
    // would report a hit.
    return VWorkBox::TableCornerHit(X, Y) && VBitmapSprite::HitTest(X, Y);
}

VWorkBox::VWorkBox(VGamePicRes& GameBase, std::string ScreenName)
    : GameBase(GameBase), screenName_(std::move(ScreenName)) {}

void VWorkBox::Build() {
    BuildFrame();
    // Only the table and hall make a chat; the server box's MakeChat returns null and ChatView
    // stays null.
    if (auto chat = MakeChat()) {
        ChatView = Holder->AddChild(std::move(chat));
        ChatView->BuildChat();
    }
    Tool = Holder->AddChild(MakeTool());
    Tool->BuildButtons();
    // Puts the tool above the chat inside the holder.
    Tool->BringToFront();
    // At creation the buttons show the stored switch and the music starts (unless suppressed).
    Tool->SoundClick(TSoundButton::None);
}

void VWorkBox::AddChatLine(const std::string& sender, const std::string& receiver, const std::string& text, int kind) {
    if (ChatView) ChatView->AddChatLine(sender, receiver, text, kind);
}

void VWorkBox::SetFullScreen(bool on) {
    IMainForm* form = GamePublic().MainForm;
    if (form == nullptr) {
        Tool->ShowWindowModeButtons(on);
        return;
    }
    // Asks the form to switch only when the mode differs.
    if (form->IsFullScreen() != on) form->SetFullScreen(on);
    // The mode in effect: a display that refuses full screen leaves the window, and its button, windowed.
    Tool->ShowWindowModeButtons(form->IsFullScreen());
}

bool VWorkBox::IsSoundOff() const { return GetMusicManager()->IsSoundOff(); }

void VprWorkBox::BuildFrame() {
    Holder = AddChild(std::make_unique<VWorkBoxBackground>(GameBase.GetSurfaces().GetSurface("WorkBoxBackGround")));
    SetWidth(Holder->GetWidth());
    SetHeight(Holder->GetHeight());
}

// The corner test runs first, so a point there misses without asking the base class.
bool VprWorkBox::HitTest(int32_t X, int32_t Y) { return TableCornerHit(X, Y) && VWorkBox::HitTest(X, Y); }

std::unique_ptr<VChatInformation> VprWorkBox::MakeChat() {
    return std::make_unique<VChatInformation>(GameBase, this, ScreenName(), TableChatLayout());
}

std::unique_ptr<VSystemTool> VprWorkBox::MakeTool() {
    return std::make_unique<VprSystemTool>(GameBase, this, ScreenName(), TableToolLayout());
}

namespace {

// An empty holder: it lays out the parts and leaves the screen under it to take the mouse.
AbstractSprite* AddHolder(AbstractSprite& box, int32_t left, int32_t top, int32_t width, int32_t height) {
    // The box itself is made mouse-transparent too, so only the parts in the holder take clicks.
    box.IgnoreMouse = true;
    auto* holder = box.AddChild(std::make_unique<AbstractSprite>());
    holder->IgnoreMouse = true;
    holder->SetPosition(left, top);
    holder->SetWidth(width);
    holder->SetHeight(height);
    return holder;
}

}  // namespace

// The hall's holder is 800x102 at y 498, reaching the foot of the 600-pixel screen.
void VhWorkBox::BuildFrame() { Holder = AddHolder(*this, 0, 498, 800, 102); }

std::unique_ptr<VChatInformation> VhWorkBox::MakeChat() {
    return std::make_unique<VChatInformation>(GameBase, this, ScreenName(), HallChatLayout());
}

std::unique_ptr<VSystemTool> VhWorkBox::MakeTool() {
    return std::make_unique<VhSystemTool>(GameBase, this, ScreenName(), HallToolLayout());
}

void VsWorkBox::BuildFrame() { Holder = AddHolder(*this, 0, 0, 800, 164); }

std::unique_ptr<VSystemTool> VsWorkBox::MakeTool() {
    return std::make_unique<VsSystemTool>(GameBase, this, ScreenName(), ServerToolLayout());
}

}  // namespace morvek
