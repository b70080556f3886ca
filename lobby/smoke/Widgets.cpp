/*
 * Builds the widgets smoke line by feeding synthetic mouse presses and releases to one sprite
 * engine. It drives a user list with an attached scroll bar, a paged cell view and a chat channel
 * switch, then reports the name count, scroll position, picked name, page count and chosen
 * channel. The engine owns every sprite it is given, so the raw pointers kept here stay usable
 * until it is destroyed.
 */
#include <memory>
#include <string>

#include "graphics/graphicFactoryInter.h"
#include "graphics/q_Impl.h"
#include "lobby/SmokeLine.h"
#include "sprites/BitmapClip.h"
#include "sprites/ChatChannelChange.h"
#include "sprites/PageListView.h"
#include "sprites/ScrollBarSprite.h"
#include "sprites/StrListSprite.h"

namespace morvek {
namespace {

// Receives the user-select event and keeps the last name it was handed.
struct Picked {
    std::string name;
    void User(const std::string& s) { name = s; }
};

std::string WidgetsLine() {
    // One clip of 20 x 20 parts for every button of the bar.
    auto surface = std::make_unique<VQSurface>();
    surface->Pixels->SetSize(80, 20);
    surface->GetCanvas().FillRect({0, 0, 80, 20}, 0xFF406080, false);
    VBitmapClip clip(GetGraphicFactory(), surface.get());
    // One row of four cells over the 80-pixel width gives 80 / 4 = 20 pixels per part.
    clip.SetGrid(1, 4);

    VSpriteEngine engine;
    auto* users = engine.AddSprite(std::make_unique<VwbUserListSprite>(100, 20, 3));
    auto* bar =
        engine.AddSprite(std::make_unique<VScrollBarSprite>(&clip, &clip, &clip, &clip, kScrollVertical, 0, 0, 0));
    bar->SetWidth(20);
    users->AttachScrollBar(bar, true);
    // Six adds with "bo" given twice, so GetCount shows whether a repeated name makes a second
    // row.
    for (const char* name : {"ann", "bo", "cy", "di", "ed", "bo"}) users->AddName1(name, 0x1DECFF);
    Picked picked;
    users->SetOnUserSelect(TUserSelectEvent::Of<&Picked::User>(&picked));
    engine.MouseDown(mbLeft, {}, 110, 55);  // the bar's lower arrow
    engine.MouseUp(mbLeft, {}, 110, 55);
    engine.MouseDown(mbLeft, {}, 10, 25);  // the second row
    engine.MouseUp(mbLeft, {}, 10, 25);

    VCellDocument document;
    VPageListViewSprite view(&document, {});
    view.GetGrid().SetUniformGrid(2, 4, 10, 10);
    // With 8 cells to a page, as the result text states, ten cells need two pages.
    for (int i = 0; i < 10; ++i) document.Add(std::make_unique<VCellValue>());

    // ChatChannel is shared state: it is set to 0 so the click's effect can be read, then
    // restored, which leaves later code seeing the value it had before.
    const uint8_t saved = ChatChannel;
    ChatChannel = 0;
    auto chat = std::make_unique<VChatChannelChangeSprite>(&clip, 0, 1, 2, 1, false);
    chat->SetChannel1Enabled(true);
    // The pointer is taken before ownership moves to the engine, which keeps the button alive for
    // the GetVisible call at the end.
    auto* shown = chat->GetButton(0);
    engine.AddSprite(std::move(chat));
    engine.MouseDown(mbLeft, {}, 1, 1);
    engine.MouseUp(mbLeft, {}, 1, 1);
    const int channel = ChatChannel;
    ChatChannel = saved;

    return "widgets: a user list of " + std::to_string(users->GetCount()) + " unique names scrolled to " +
           std::to_string(bar->GetPosition()) + " picks \"" + picked.name + "\"; 10 cells in pages of 8 make " +
           std::to_string(view.PageCount()) + " pages; the channel switch goes to channel " + std::to_string(channel) +
           (shown->GetVisible() ? " (its first button still shown)" : "");
}

}  // namespace

MORVEK_SMOKE_LINE(49, WidgetsLine);

}  // namespace morvek
