/*
 * Turns the guild messages into calls on the table document. RegisterHandlers puts every name
 * through the base's RegisterGroupA, binding each name to one member handler. Each handler reads
 * the fields at fixed positions, converts the numeric ones, and makes one document call; while the
 * document is null, the message is taken and dropped. TConsortiaCommand sends the reply to an
 * invitation.
 */
#include "net/Disporse_Consortia.h"

#include "net/GameMsgConst.h"

namespace morvek {

// Binds a member handler to this table; the macro is undefined right after use.
#define MORVEK_REGISTER(Name, Handler) RegisterGroupA(Name, TDisposeProc::Of<&TConsortiaDisposer::Handler>(this))

// Registers all thirteen guild names, each with group lock A.
void TConsortiaDisposer::RegisterHandlers() {
    MORVEK_REGISTER("[s_Consortia_Invite]", DoInvite);
    MORVEK_REGISTER("[s_Consortia_AutoReplyInvite]", DoAutoReplyInvite);
    MORVEK_REGISTER("[sg_Consortia_MatchInfo]", DoMatchInfo);
    MORVEK_REGISTER("[sg_Consortia_MatchStart]", DoMatchStart);
    MORVEK_REGISTER("[sg_Consortia_MatchEvolve]", DoMatchEvolve);
    MORVEK_REGISTER("[sg_Consortia_MatchComplete]", DoMatchComplete);
    MORVEK_REGISTER("[sg_Consortia_MatchEnd]", DoMatchEnd);
    MORVEK_REGISTER("[sg_Consortia_MatchCountDown]", DoMatchCountDown);
    MORVEK_REGISTER("[sg_Consortia_GainPoint]", DoGainPoint);
    MORVEK_REGISTER("[sg_Consortia_MatchTag]", DoMatchTag);
    MORVEK_REGISTER("[sg_Consortia_MatchCupTag]", DoMatchCupTag);
    MORVEK_REGISTER("[sg_Consortia_Repute]", DoRepute);
    MORVEK_REGISTER("[sg_Consortia_MatchScoreTable]", DoMatchScoreTable);
}

#undef MORVEK_REGISTER

void TConsortiaDisposer::DoInvite(const std::vector<std::string>& f, uint32_t) {
    if (Doc == nullptr) return;
    // Fields 0 to 3 are passed on unchanged as text.
    Doc->ConsortiaInvite(Field(f, 0), Field(f, 1), Field(f, 2), Field(f, 3));
}

void TConsortiaDisposer::DoAutoReplyInvite(const std::vector<std::string>& f, uint32_t) {
    if (Doc == nullptr) return;
    // Field 3 is converted before the call; fields 0 to 2 remain text.
    const int32_t d = FieldInt(f, 3);
    Doc->ConsortiaAutoReplyInvite(Field(f, 0), Field(f, 1), Field(f, 2), d);
}

void TConsortiaDisposer::DoMatchInfo(const std::vector<std::string>& f, uint32_t) {
    if (Doc == nullptr) return;
    const int32_t v1 = FieldInt(f, 1);
    const int32_t v2 = FieldInt(f, 2);
    const int32_t v3 = FieldInt(f, 3);
    // Fields 1 to 3 are read as numbers; the fifth argument is always 0.
    Doc->MatchInfo(Field(f, 0), v1, v2, v3, 0);
}

void TConsortiaDisposer::DoMatchStart(const std::vector<std::string>& f, uint32_t) {
    if (Doc != nullptr) Doc->MatchStart(Field(f, 0));
}

void TConsortiaDisposer::DoMatchEvolve(const std::vector<std::string>& f, uint32_t) {
    if (Doc != nullptr) Doc->MatchEvolve(Field(f, 0));
}

// The value goes on in 64 bits, so it is read as a 64-bit number.
void TConsortiaDisposer::DoMatchComplete(const std::vector<std::string>& f, uint32_t) {
    if (Doc == nullptr) return;
    const int64_t value = FieldInt64(f, 1);
    // The texts come from fields 0 and 2, and the value from field 1, between them.
    Doc->MatchComplete(Field(f, 0), Field(f, 2), value);
}

void TConsortiaDisposer::DoMatchEnd(const std::vector<std::string>& f, uint32_t) {
    if (Doc != nullptr) Doc->MatchEnd(Field(f, 0));
}

void TConsortiaDisposer::DoMatchCountDown(const std::vector<std::string>& f, uint32_t) {
    // Field 0 is not read; the count comes from field 1.
    if (Doc != nullptr) Doc->MatchCountDown(FieldInt64(f, 1));
}

void TConsortiaDisposer::DoGainPoint(const std::vector<std::string>& f, uint32_t) {
    if (Doc != nullptr) Doc->GainPoint(FieldInt(f, 0));
}

void TConsortiaDisposer::DoMatchTag(const std::vector<std::string>& f, uint32_t) {
    if (Doc == nullptr) return;
    TArrayMatchTag tags;
    // Fields are taken in pairs, and an odd last field is ignored. For example, 5 fields give 2
    // tags, and field 4 is dropped.
    for (size_t k = 0; k < f.size() / 2; ++k) tags.push_back({f[2 * k], f[2 * k + 1]});
    Doc->MatchTag(tags);
}

void TConsortiaDisposer::DoMatchCupTag(const std::vector<std::string>& f, uint32_t) {
    if (Doc == nullptr) return;
    TArrayMatchCupTag tags;
    // Fields are taken in triples, the third of each as a number. For example, 7 fields give 2
    // tags, and field 6 is dropped.
    for (size_t k = 0; k < f.size() / 3; ++k) tags.push_back({f[3 * k], f[3 * k + 1], FieldInt(f, 3 * k + 2)});
    Doc->MatchCupTag(tags);
}

void TConsortiaDisposer::DoRepute(const std::vector<std::string>& f, uint32_t) {
    if (Doc != nullptr) Doc->Repute(FieldInt(f, 0));
}

// For example, "abc,3,4" gives Text "abc", Value1 3 and Value2 4.
TArrayConsortiaMatchScore TConsortiaDisposer::ParseScoreTable(const std::vector<std::string>& fields) {
    TArrayConsortiaMatchScore scores;
    for (const std::string& field : fields) {
        TConsortiaMatchScore score;
        const size_t first = field.find(',');
        // With no comma at all, substr(0, npos) makes the whole field the text.
        score.Text = field.substr(0, first);
        // A missing comma leaves an empty part, which fails to convert like any other bad number.
        const std::string rest = first == std::string::npos ? std::string() : field.substr(first + 1);
        const size_t second = rest.find(',');
        // With no second comma, the whole rest is converted as Value1.
        score.Value1 = DecimalToInt(rest.substr(0, second));
        score.Value2 = DecimalToInt(second == std::string::npos ? std::string() : rest.substr(second + 1));
        scores.push_back(std::move(score));
    }
    return scores;
}

void TConsortiaDisposer::DoMatchScoreTable(const std::vector<std::string>& f, uint32_t) {
    if (Doc != nullptr) Doc->MatchScoreTable(ParseScoreTable(f));
}

void TConsortiaCommand::ConsortiaReplyInvite(const std::string& a, const std::string& b, const std::string& c,
                                             bool accept) {
    // The answer is sent as a plain command, with the accept flag as "1" or "0" after the three
    // texts.
    SendCommand(kPlainFlag, {"[c_Consortia_ReplyInvite]", a, b, c, accept ? "1" : "0"});
}

}  // namespace morvek
