/*
 * Provides checks for identifiers with an optional bracketed index, and the base property object.
 * The base object exposes exactly one text property, kNamePropertyName, backed by Name. Setting
 * that property goes through SetName, which raises OnNameChange with the old and new names only
 * when the name really changes. CheckPropertyValue accepts a value only for that property and only
 * when it is an indexed identifier.
 */
#include "foundation/PropertyInterface.h"

#include <algorithm>

namespace morvek {
namespace {

// Underscore counts as a letter; only ASCII is accepted, so any other byte fails.
bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

bool IsIdentifier(std::string_view text) {
    return !text.empty() && IsAsciiLetter(text.front()) &&
           std::all_of(text.begin() + 1, text.end(), [](char c) { return IsAsciiLetter(c) || IsAsciiDigit(c); });
}

bool IsDigits(std::string_view text) { return !text.empty() && std::all_of(text.begin(), text.end(), IsAsciiDigit); }

// An index is either all digits, such as "12", or two identifiers split at the first colon; "a:b"
// passes, "a:b:c" fails on "b:c".
bool IsIndex(std::string_view text) {
    if (text.empty()) return false;
    if (IsAsciiDigit(text.front())) return IsDigits(text);
    const size_t colon = text.find(':');
    return colon != std::string_view::npos && IsIdentifier(text.substr(0, colon)) &&
           IsIdentifier(text.substr(colon + 1));
}

// "Item[3]" and "Item[a:b]" pass; "Item[]" fails on the empty index and "Item[3]x" on its last
// character.
bool IsIndexedIdentifier(std::string_view text) {
    const size_t bracket = text.find('[');
    if (bracket == std::string_view::npos) return IsIdentifier(text);
    return text.back() == ']' && IsIdentifier(text.substr(0, bracket)) &&
           IsIndex(text.substr(bracket + 1, text.size() - bracket - 2));
}

int AbstractPropertyObject::GetPropertyCount() const { return 1; }

uint8_t AbstractPropertyObject::GetPropertyKind(const std::string&) const { return kPropertyKindText; }

std::string AbstractPropertyObject::GetPropertyName(int) const { return kNamePropertyName; }

const std::type_info& AbstractPropertyObject::GetPropertyClass(const std::string&) const {
    return typeid(AbstractPropertyObject);
}

std::string AbstractPropertyObject::GetPropertyValue(const std::string& property) const {
    return property == kNamePropertyName ? Name : std::string();
}

void AbstractPropertyObject::SetPropertyValue(const std::string& property, const std::string& value) {
    if (property == kNamePropertyName) SetName(value);
}

bool AbstractPropertyObject::CheckPropertyValue(const std::string& property, const std::string& value) const {
    return property == kNamePropertyName && IsIndexedIdentifier(value);
}

int AbstractPropertyObject::GetPropertyChoices(int, std::string&) const { return 0; }

void AbstractPropertyObject::SetName(const std::string& name) {
    if (name == Name) return;
    // The old name is copied before the assignment so that the handler receives both.
    const std::string old = Name;
    Name = name;
    if (OnNameChange) OnNameChange(this, old, Name);
}

}  // namespace morvek
