/*
 * Parses a styled markup string and counts its sections, then parses an escaped anchor tag and
 * checks that it stays as plain text.
 */
#include <string>

#include "lobby/SmokeLine.h"
#include "sprites/MemoSprite.h"

namespace morvek {
namespace {

std::string MemoLine() {
    VTextAttribute base;
    VParseText parser;
    parser.Parse("{\\\\style=\\b}hi{//} there", base);
    const size_t styled = parser.Sections.size();
    parser.Parse(EscapeMarkup("{\\\\anchor=x}"), base);
    // Plain only with exactly one section and an empty anchor; the size test runs first, so
    // Sections[0] is never read when there are no sections.
    const bool plain = parser.Sections.size() == 1 && parser.Sections[0]->Attribute.Anchor().empty();
    return "rich-text memo: \"{\\\\style=\\b}hi{//} there\" parses into " + std::to_string(styled) +
           " sections; an escaped anchor tag stays " + (plain ? "plain text" : "MARKUP");
}

}  // namespace

MORVEK_SMOKE_LINE(45, MemoLine);

}  // namespace morvek
