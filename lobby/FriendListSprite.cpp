/*
 * Builds the friend panel's ordered, coloured name lists and the chat's target list from a friend
 * list, and fills a list sprite with them. Each builder walks the friend or blacklist names once
 * per group, so names keep the list's order within their group. A name counts as online only when
 * the friend list has an online list that finds it. The sprite skips a refill when nothing changed
 * and keeps its selection across one that does.
 */
#include "lobby/FriendListSprite.h"

#include "platform/TextCase.h"
#include "table/ChatInformation.h"

namespace morvek {
namespace {

// Without an online list every name is offline, so all of them land in the offline groups.
bool IsOnline(const TFriendList& friends, const std::string& name) {
    return friends.Online != nullptr && friends.Online->Find(name) != nullptr;
}

}  // namespace

std::vector<TFriendEntry> FriendPageEntries(const TFriendList& friends, const std::string& ownName) {
    std::vector<TFriendEntry> entries;
    // The own name goes first only when it is on the friend list, in an online colour.
    if (friends.IndexOfFriend(ownName) >= 0)
        entries.push_back({ownName, friends.IsManager(ownName) ? kOnlineManagerColor : kOnlineFriendColor});
    struct Group {
        bool Online;
        bool Manager;
        TColor Color;
    };
    static constexpr Group kGroups[] = {{true, true, kOnlineManagerColor},
                                        {true, false, kOnlineFriendColor},
                                        {false, true, kOfflineManagerColor},
                                        {false, false, kOfflineFriendColor}};
    // One pass over Friends per group: with A an offline manager and B an online friend, B is
    // listed before A.
    for (const Group& group : kGroups)
        for (const std::string& name : friends.Friends) {
            // The own name is already placed, or is no friend, so no group takes it again.
            if (platform::SameTextGbk(name, ownName)) continue;
            if (IsOnline(friends, name) == group.Online && friends.IsManager(name) == group.Manager)
                entries.push_back({name, group.Color});
        }
    return entries;
}

std::vector<TFriendEntry> BadManPageEntries(const TFriendList& friends) {
    std::vector<TFriendEntry> entries;
    for (const bool online : {true, false})
        for (const std::string& name : friends.BadMen)
            if (IsOnline(friends, name) == online)
                entries.push_back({name, online ? kOnlineBadManColor : kOfflineBadManColor});
    return entries;
}

std::vector<TChatTarget> HallChatTargets(const TFriendList& friends, const std::string& ownName,
                                         const platform::StringList& chatNames) {
    std::vector<TChatTarget> targets;
    // The own name is always first, a Friend target only when it is both a friend and a manager.
    const bool ownManagingFriend = friends.IndexOfFriend(ownName) >= 0 && friends.IsManager(ownName);
    targets.push_back({ownName, ownManagingFriend ? TChatTargetKind::Friend : TChatTargetKind::Plain});
    for (const bool manager : {true, false})
        for (const std::string& name : friends.Friends) {
            // Offline friends are no targets at all.
            if (platform::SameTextGbk(name, ownName) || !IsOnline(friends, name)) continue;
            if (friends.IsManager(name) == manager)
                targets.push_back({name, manager ? TChatTargetKind::Friend : TChatTargetKind::Plain});
        }
    for (size_t i = 0; i < chatNames.Count(); ++i) {
        const std::string& name = chatNames[i];
        // Friends are skipped here whether online or not, so a partner never shows under two
        // kinds.
        if (name.empty() || platform::SameTextGbk(name, ownName) || friends.IndexOfFriend(name) >= 0) continue;
        targets.push_back({name, TChatTargetKind::Room});
    }
    // The everyone target is always last, whatever the lists hold.
    targets.push_back({kEveryoneTarget, TChatTargetKind::Table});
    return targets;
}

// ---- VFriendListSprite -------------------------------------------------------------------------

VFriendListSprite::VFriendListSprite(int32_t width, int32_t visibleRows, int32_t rowHeight)
    : VColorStrListSprite(width, rowHeight, visibleRows) {
    SetUnique(true);
    SetHoverColor(ColorToColor32(kFriendListHoverColor));
    SetSelectedColor(ColorToColor32(kFriendListSelectedColor));
}

void VFriendListSprite::SetEntries(const std::vector<TFriendEntry>& entries) {
    // The hall refreshes its panels at every change of its users: the same entries draw nothing anew.
    bool same = GetCount() == static_cast<int32_t>(entries.size());
    // Names and colours are compared in order, so a reorder or a recolour counts as a change.
    for (int32_t i = 0; same && i < GetCount(); ++i)
        same = GetItems()[size_t(i)] == entries[size_t(i)].Name &&
               ItemColor(i) == ColorToColor32(entries[size_t(i)].Color);
    if (same) return;
    SaveSelection();
    Clear();
    for (const TFriendEntry& entry : entries) AddColored(entry.Name, ColorToColor32(entry.Color));
    RestoreSelection();
}

std::string VFriendListSprite::SelectedName() const {
    std::string name;
    GetItem(GetItemIndex(), name);
    return name;
}

}  // namespace morvek
