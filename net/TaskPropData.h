#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The hall's small item lists (the guild league list) and the player's photo record.
namespace morvek {

class TDataBase {
public:
    virtual ~TDataBase() = default;

    int32_t Id = 0;
    std::string Name;
    std::string Text;
    int32_t Index = 0;  // the item's place in its list when it was added
    int32_t Number = 1;
};

class TConsortiaLeagueData : public TDataBase {
public:
    std::string GameName;
    std::string ServerName;
    std::string OtherText;  // no message fills it
};

// Owns its items. An item handed to AddOrUpdate* is the list's from then on: added, or freed once
// its values were copied into the existing item.
class TDataBaseList {
public:
    enum : int32_t { SortName = 1, SortServerName = 2, SortGameName = 3 };

    virtual ~TDataBaseList() = default;

    // Copies Name, Text, Number and Id of source into the item at index.
    virtual void CopyItem(int32_t index, const TDataBase& source);
    virtual void ItemAdded(TDataBase&) {}
    // The item in the list that now holds the values; added tells whether it is the given one.
    virtual TDataBase* AddOrUpdateById(std::unique_ptr<TDataBase> item, bool& added);
    virtual TDataBase* AddOrUpdateByName(std::unique_ptr<TDataBase> item, bool& added);
    virtual void Clear() { items_.clear(); }

    // -1 when no item matches.
    int32_t IndexOfId(int32_t id) const;
    // Exact byte comparison.
    int32_t IndexOfName(const std::string& name) const;
    int32_t GetCount() const { return static_cast<int32_t>(items_.size()); }
    // An index out of range raises EListError.
    TDataBase& GetItem(int32_t index) const;

    // Ascending by the bytes of Name, ServerName or GameName (items without those sort as empty);
    // stable, so sorts in turn order by the last key first. Serialised across every list; a list of
    // fewer than two items is left alone. Another kind changes nothing.
    void SortBy(int32_t kind);

private:
    TDataBase* Add(std::unique_ptr<TDataBase> item, bool& added);

    std::vector<std::unique_ptr<TDataBase>> items_;
};

// The guild league list: items are TConsortiaLeagueData.
class TConsortianLeagueCaseData : public TDataBaseList {
public:
    void CopyItem(int32_t index, const TDataBase& source) override;
    // The item's Id becomes its Index.
    void ItemAdded(TDataBase& item) override { item.Id = item.Index; }
};

class TTaskPropDataManager {
public:
    TConsortianLeagueCaseData& ConsortianLeagueCase() { return *leagueCase_; }

private:
    std::unique_ptr<TConsortianLeagueCaseData> leagueCase_ = std::make_unique<TConsortianLeagueCaseData>();
};

// "name,game,server": missing words stay empty, words after the third are dropped. Null for an
// empty text.
std::unique_ptr<TConsortiaLeagueData> ParseConsortiaLeagueData(const std::string& text);

// Fills the list from the league message text: items cut at ";" (empty ones skipped), numbered in
// arrival order, then ordered by GameName, ServerName, Name.
void LoadConsortiaLeaguers(TConsortianLeagueCaseData& list, const std::string& text);

// The player's current photo.
struct THallPhotoData {
    std::string Name;
    uint8_t Kind = 0;  // 0 when the kind text was "photo", else 1
    std::string PhotoKey;
    bool HasPhoto = false;
    int32_t Value = 0;
};

}  // namespace morvek
