/*
 * Keeps lists that own their items and merge incoming ones by Id or Name, and fills the guild
 * league list from its message text. An AddOrUpdate call either appends the item, stamping Index
 * and calling ItemAdded, or copies its fields into the match through the virtual CopyItem, which
 * the league list widens to its three extra strings. Loading clears the list, parses and adds each
 * piece, then sorts three times.
 */
#include "net/TaskPropData.h"

#include <algorithm>
#include <mutex>

#include "foundation/CommonTool.h"
#include "foundation/Exception.h"

namespace morvek {
namespace {

// Every list sorts under this one lock.
std::mutex& SortLock() {
    // A function-local static, so the lock exists before any list sorts, whatever the order of
    // static initialisation.
    static std::mutex lock;
    return lock;
}

const std::string& SortKey(const TDataBase& item, int32_t kind) {
    static const std::string empty;
    if (kind == TDataBaseList::SortName) return item.Name;
    // Only league items carry ServerName and GameName; any other item yields the shared empty
    // string and sorts first.
    const auto* league = dynamic_cast<const TConsortiaLeagueData*>(&item);
    if (!league) return empty;
    return kind == TDataBaseList::SortServerName ? league->ServerName : league->GameName;
}

}  // namespace

void TDataBaseList::CopyItem(int32_t index, const TDataBase& source) {
    TDataBase& item = GetItem(index);
    item.Name = source.Name;
    item.Text = source.Text;
    item.Number = source.Number;
    item.Id = source.Id;
}

TDataBase* TDataBaseList::Add(std::unique_ptr<TDataBase> item, bool& added) {
    // Index is the count before the push, so it equals the item's position at that moment; later
    // sorts do not update it.
    item->Index = GetCount();
    items_.push_back(std::move(item));
    added = true;
    ItemAdded(*items_.back());
    return items_.back().get();
}

TDataBase* TDataBaseList::AddOrUpdateById(std::unique_ptr<TDataBase> item, bool& added) {
    const int32_t index = IndexOfId(item->Id);
    if (index < 0) return Add(std::move(item), added);
    // The incoming item is freed on return; only its copied fields survive.
    CopyItem(index, *item);
    added = false;
    return items_[index].get();
}

TDataBase* TDataBaseList::AddOrUpdateByName(std::unique_ptr<TDataBase> item, bool& added) {
    const int32_t index = IndexOfName(item->Name);
    if (index < 0) return Add(std::move(item), added);
    CopyItem(index, *item);
    added = false;
    return items_[index].get();
}

int32_t TDataBaseList::IndexOfId(int32_t id) const {
    for (size_t i = 0; i < items_.size(); ++i)
        if (items_[i]->Id == id) return static_cast<int32_t>(i);
    return -1;
}

int32_t TDataBaseList::IndexOfName(const std::string& name) const {
    for (size_t i = 0; i < items_.size(); ++i)
        if (items_[i]->Name == name) return static_cast<int32_t>(i);
    return -1;
}

TDataBase& TDataBaseList::GetItem(int32_t index) const {
    if (index < 0 || static_cast<size_t>(index) >= items_.size()) throw EListError(index);
    return *items_[index];
}

void TDataBaseList::SortBy(int32_t kind) {
    if (items_.size() < 2 || kind < SortName || kind > SortGameName) return;
    // Held for the whole sort, so sorts of different lists never run at the same time.
    std::lock_guard<std::mutex> hold(SortLock());
    // std::string compares its bytes as unsigned char, the order GBK names need.
    std::stable_sort(items_.begin(), items_.end(),
                     [kind](const auto& a, const auto& b) { return SortKey(*a, kind) < SortKey(*b, kind); });
}

void TConsortianLeagueCaseData::CopyItem(int32_t index, const TDataBase& source) {
    TDataBaseList::CopyItem(index, source);
    // When either side is not a league item, only the base fields copied above are kept.
    auto* target = dynamic_cast<TConsortiaLeagueData*>(&GetItem(index));
    const auto* league = dynamic_cast<const TConsortiaLeagueData*>(&source);
    if (!target || !league) return;
    target->GameName = league->GameName;
    target->ServerName = league->ServerName;
    target->OtherText = league->OtherText;
}

std::unique_ptr<TConsortiaLeagueData> ParseConsortiaLeagueData(const std::string& text) {
    if (text.empty()) return nullptr;
    auto item = std::make_unique<TConsortiaLeagueData>();
    std::string rest = text;
    item->Name = FetchToken(rest, ",");
    item->GameName = FetchToken(rest, ",");
    item->ServerName = FetchToken(rest, ",");
    return item;
}

void LoadConsortiaLeaguers(TConsortianLeagueCaseData& list, const std::string& text) {
    list.Clear();
    std::string rest = text;
    while (!rest.empty()) {
        std::unique_ptr<TConsortiaLeagueData> item = ParseConsortiaLeagueData(FetchToken(rest, ";"));
        if (!item) continue;
        // After the Clear, Ids run 0, 1, 2 in arrival order, so the new Id never matches an
        // existing one and every parsed piece, duplicates included, is appended.
        item->Id = list.GetCount();
        bool added = false;
        list.AddOrUpdateById(std::move(item), added);
    }
    list.SortBy(TDataBaseList::SortName);
    list.SortBy(TDataBaseList::SortServerName);
    // Stable sorts in this order make GameName the main key, then ServerName, then Name. For
    // example, the pieces a,g2,s1; b,g1,s2; c,g1,s1 end as c, b, a.
    list.SortBy(TDataBaseList::SortGameName);
}

}  // namespace morvek
