#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "net/ClientCommandBase.h"
#include "net/Disposer_Hall.h"

// The guild messages while the player sits at a table: invitations and the guild match.
namespace morvek {

struct TMatchTag {
    std::string Text1;
    std::string Text2;
    bool operator==(const TMatchTag&) const = default;
};
using TArrayMatchTag = std::vector<TMatchTag>;

struct TMatchCupTag {
    std::string Text1;
    std::string Text2;
    int32_t Value = 0;
    bool operator==(const TMatchCupTag&) const = default;
};
using TArrayMatchCupTag = std::vector<TMatchCupTag>;

struct TConsortiaMatchScore {
    std::string Text;
    int32_t Value1 = 0;
    int32_t Value2 = 0;
    bool operator==(const TConsortiaMatchScore&) const = default;
};
using TArrayConsortiaMatchScore = std::vector<TConsortiaMatchScore>;

// The table document's guild side.
class IConsortiaDisposerDoc {
public:
    virtual ~IConsortiaDisposerDoc() = default;
    virtual void ConsortiaInvite(const std::string& a, const std::string& b, const std::string& c,
                                 const std::string& d) = 0;
    virtual void ConsortiaAutoReplyInvite(const std::string& a, const std::string& b, const std::string& c,
                                          int32_t d) = 0;
    virtual void MatchInfo(const std::string& text, int32_t v1, int32_t v2, int32_t v3, int32_t v4) = 0;
    virtual void MatchStart(const std::string& text) = 0;
    virtual void MatchEvolve(const std::string& text) = 0;
    virtual void MatchComplete(const std::string& text1, const std::string& text2, int64_t value) = 0;
    virtual void MatchEnd(const std::string& text) = 0;
    virtual void MatchCountDown(int64_t value) = 0;
    virtual void GainPoint(int32_t value) = 0;
    virtual void MatchTag(const TArrayMatchTag& tags) = 0;
    virtual void MatchCupTag(const TArrayMatchCupTag& tags) = 0;
    virtual void Repute(int32_t value) = 0;
    virtual void MatchScoreTable(const TArrayConsortiaMatchScore& scores) = 0;
};

// The guild messages' handler table (make it with MakeDisposer). Every name waits only for group
// lock A; without a document every message is taken and dropped.
class TConsortiaDisposer : public TDisposerBase {
public:
    TConsortiaDisposer(IMsgRegister* dispatcher, IConsortiaDisposerDoc* doc) : TDisposerBase(dispatcher), Doc(doc) {}
    ~TConsortiaDisposer() override { Doc = nullptr; }

    void RegisterHandlers() override;

    void SetDoc(IConsortiaDisposerDoc* doc) { Doc = doc; }

    // The score table's entries: "text,int,int" each. An entry without both commas raises.
    static TArrayConsortiaMatchScore ParseScoreTable(const std::vector<std::string>& fields);

private:
    void DoInvite(const std::vector<std::string>& fields, uint32_t tick);
    void DoAutoReplyInvite(const std::vector<std::string>& fields, uint32_t tick);
    void DoMatchInfo(const std::vector<std::string>& fields, uint32_t tick);
    void DoMatchStart(const std::vector<std::string>& fields, uint32_t tick);
    void DoMatchEvolve(const std::vector<std::string>& fields, uint32_t tick);
    void DoMatchComplete(const std::vector<std::string>& fields, uint32_t tick);
    void DoMatchEnd(const std::vector<std::string>& fields, uint32_t tick);
    void DoMatchCountDown(const std::vector<std::string>& fields, uint32_t tick);
    void DoGainPoint(const std::vector<std::string>& fields, uint32_t tick);
    void DoMatchTag(const std::vector<std::string>& fields, uint32_t tick);
    void DoMatchCupTag(const std::vector<std::string>& fields, uint32_t tick);
    void DoRepute(const std::vector<std::string>& fields, uint32_t tick);
    void DoMatchScoreTable(const std::vector<std::string>& fields, uint32_t tick);

    IConsortiaDisposerDoc* Doc;
};

// The one guild command of a table: the answer to an invitation.
class TConsortiaCommand : public TClientCommandBase {
public:
    void ConsortiaReplyInvite(const std::string& a, const std::string& b, const std::string& c, bool accept);
};

}  // namespace morvek
