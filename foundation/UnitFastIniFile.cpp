/*
 * Reads an INI text once and answers every read from memory. SetStrings parses the lines into
 * sections_, keyed by the upper-cased section name, and each section keeps its header line and a
 * key map keyed the same way; blank and ";" lines are kept by line number in comments_. Every
 * mutator sets modified_, and UpdateFile (called directly or by the destructor) rebuilds the whole
 * text with GetStrings and replaces the file. Output order comes from the recorded line numbers:
 * loaded entries sort by line, and entries made in memory carry kNewLineNumber, so they follow the
 * loaded ones and sort by name among themselves.
 */
#include "foundation/UnitFastIniFile.h"

#include <algorithm>

#include "platform/DebugOutput.h"
#include "platform/FileContents.h"
#include "platform/Paths.h"
#include "platform/TextCase.h"
#include "platform/TextLines.h"

namespace morvek {
namespace {

using platform::TrimBlanks;
using platform::UpperAsciiGbk;

// Callers pass the width LongestName measured over the same keys, so width is never below
// name.size(); "Port" at width 6 gives "Port  ".
std::string Padded(const std::string& name, size_t width) { return name + std::string(width - name.size(), ' '); }

}  // namespace

TFastIniFile::TFastIniFile(const std::string& fileName) : TCustomIniFile(fileName) {
    // An empty name, like a missing file, starts with no sections at all.
    if (fileName.empty()) return;
    std::string bytes;
    switch (platform::ReadFileContents(platform::Paths::Resolve(fileName), bytes)) {
        case platform::FileRead::Missing: return;
        case platform::FileRead::Failed: throw EIniFileException("Unable to read " + fileName);
        case platform::FileRead::Ok: break;
    }
    std::vector<std::string> lines;
    // Only each line's text is kept, so the input's line endings do not matter; the index into
    // lines becomes the line number SetStrings records.
    for (const platform::TextLine& line : platform::SplitTextLines(bytes)) lines.emplace_back(line.Text);
    SetStrings(lines);
}

TFastIniFile::~TFastIniFile() {
    // The destructor must not throw, so a failed write is only reported.
    try {
        UpdateFile();
    } catch (const std::exception& e) {
        platform::DebugOutput(e.what());
    }
}

const TFastIniFile::Section* TFastIniFile::FindSection(const std::string& name) const {
    // The name is folded first, so "General" and "GENERAL" find the same section.
    const auto found = sections_.find(UpperAsciiGbk(name));
    return found == sections_.end() ? nullptr : &found->second;
}

TFastIniFile::Section& TFastIniFile::SectionFor(const std::string& name, int32_t line) {
    // try_emplace leaves an existing section untouched, so its first spelling and line stay; the
    // line argument only applies to a new section.
    return sections_.try_emplace(UpperAsciiGbk(name), Section{name, TSectionInfo(line)}).first->second;
}

std::string TFastIniFile::ReadString(const std::string& section, const std::string& key,
                                     const std::string& defaultValue) const {
    const Section* found = FindSection(section);
    if (!found) return defaultValue;
    const auto entry = found->Info.Keys.find(UpperAsciiGbk(key));
    // A loaded key that was deleted still has an entry but no Value, so it reads as the default.
    if (entry == found->Info.Keys.end() || !entry->second.Value) return defaultValue;
    return *entry->second.Value;
}

void TFastIniFile::WriteString(const std::string& section, const std::string& key, const std::string& value) {
    // The flag is set even when the value is unchanged, so the file is rewritten.
    modified_ = true;
    TSectionInfo& info = SectionFor(section, kNewLineNumber).Info;
    TSectionInfo::Key& entry =
        info.Keys.try_emplace(UpperAsciiGbk(key), TSectionInfo::Key{key, std::nullopt, kNewLineNumber}).first->second;
    entry.Value = value;
}

void TFastIniFile::DeleteKey(const std::string& section, const std::string& key) {
    // The flag is set even when nothing is found to delete.
    modified_ = true;
    const auto found = sections_.find(UpperAsciiGbk(section));
    if (found == sections_.end()) return;
    auto& keys = found->second.Info.Keys;
    const auto entry = keys.find(UpperAsciiGbk(key));
    if (entry == keys.end()) return;
    // A key made in memory has no place in the file and goes entirely; a loaded key keeps its line
    // with no Value, so later output skips it.
    if (entry->second.Line == kNewLineNumber)
        keys.erase(entry);
    else
        entry->second.Value.reset();
}

void TFastIniFile::EraseSection(const std::string& section) {
    modified_ = true;
    // The section's keys go with it; its comment lines stay in comments_ but are no longer
    // emitted, since nothing asks for that line.
    sections_.erase(UpperAsciiGbk(section));
}

std::vector<const TFastIniFile::Section*> TFastIniFile::SectionsInFileOrder() const {
    std::vector<const Section*> order;
    for (const auto& [folded, section] : sections_) order.push_back(&section);
    // Ties happen only among sections made in memory, which all share kNewLineNumber; loaded at 0
    // and 7 plus new "Zeta" and "Alpha" gives 0, 7, Alpha, Zeta.
    std::sort(order.begin(), order.end(), [](const Section* a, const Section* b) {
        return a->Info.Line != b->Info.Line ? a->Info.Line < b->Info.Line : a->Name < b->Name;
    });
    return order;
}

TFastIniFile::KeyList TFastIniFile::KeysInFileOrder(const TSectionInfo& info) {
    KeyList keys;
    // Deleted keys (no Value) are left out, so every caller may dereference Value.
    for (const auto& [folded, key] : info.Keys)
        if (key.Value) keys.push_back(&key);
    std::sort(keys.begin(), keys.end(), [](const TSectionInfo::Key* a, const TSectionInfo::Key* b) {
        return a->Line != b->Line ? a->Line < b->Line : a->Name < b->Name;
    });
    return keys;
}

// Returns 0 for an empty list.
size_t TFastIniFile::LongestName(const KeyList& keys) {
    size_t longest = 0;
    for (const TSectionInfo::Key* key : keys) longest = std::max(longest, key->Name.size());
    return longest;
}

std::vector<std::string> TFastIniFile::ReadSections() const {
    std::vector<std::string> names;
    for (const Section* section : SectionsInFileOrder()) names.push_back(section->Name);
    return names;
}

std::vector<std::string> TFastIniFile::ReadSection(const std::string& section) const {
    std::vector<std::string> names;
    if (const Section* found = FindSection(section))
        for (const TSectionInfo::Key* key : KeysInFileOrder(found->Info)) names.push_back(key->Name);
    return names;
}

std::vector<std::string> TFastIniFile::ReadSectionValues(const std::string& section) const {
    std::vector<std::string> lines;
    const Section* found = FindSection(section);
    if (!found) return lines;
    const KeyList keys = KeysInFileOrder(found->Info);
    const size_t width = LongestName(keys);
    // With keys "Host" and "Port2", width is 5, giving "Host  = x" and "Port2 = y".
    for (const TSectionInfo::Key* key : keys) lines.push_back(Padded(key->Name, width) + " = " + *key->Value);
    return lines;
}

void TFastIniFile::SetStrings(const std::vector<std::string>& lines) {
    // modified_ is not touched here.
    sections_.clear();
    // One slot per input line; lines that are headers or keys keep an empty string.
    comments_.assign(lines.size(), std::string());
    Section* current = nullptr;
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string_view line = TrimBlanks(lines[i]);
        const auto number = static_cast<int32_t>(i);
        // A blank line is stored as empty and a ";" line as its trimmed text; CommentsAbove stops
        // at the empty slots.
        if (line.empty() || line.front() == ';') {
            comments_[i] = line;
        } else if (line.front() == '[' && line.back() == ']') {
            current = &SectionFor(std::string(TrimBlanks(line.substr(1, line.size() - 2))), number);
            // SectionFor sets the line only for a new section, so this assignment is what moves a
            // repeated one.
            current->Info.Line = number;  // a repeated header moves the section, keeping its keys
        } else if (current) {
            // With no "=", substr(0, npos) takes the whole line as the key and the value is empty.
            const size_t equals = line.find('=');
            const std::string key(TrimBlanks(line.substr(0, equals)));
            const std::string_view value =
                equals == std::string_view::npos ? std::string_view() : TrimBlanks(line.substr(equals + 1));
            TSectionInfo::Key& entry =
                current->Info.Keys.try_emplace(UpperAsciiGbk(key), TSectionInfo::Key{key, std::nullopt, kNewLineNumber})
                    .first->second;
            // A repeated key takes the later value and line and keeps the first spelling.
            entry.Value = std::string(value);
            entry.Line = number;
        }
    }
}

std::vector<std::string> TFastIniFile::CommentsAbove(int32_t line) const {
    std::vector<std::string> run;
    // Entries made in memory have no comments above them.
    if (line == kNewLineNumber) return run;
    // Walks upward from the line before, collecting consecutive ";" lines; with ";a" at 3, ";b" at
    // 4 and the key at 5, it reads slots 4 and 3, then stops at the empty slot 2.
    for (auto i = static_cast<size_t>(line); i > 0 && i <= comments_.size(); --i) {
        const std::string& text = comments_[i - 1];
        if (text.empty() || text.front() != ';') break;
        run.push_back(text);
    }
    // Restores top-to-bottom order: ";a", ";b".
    std::reverse(run.begin(), run.end());
    return run;
}

std::vector<std::string> TFastIniFile::GetStrings(bool keepComments) const {
    std::vector<std::string> lines;
    for (const Section* section : SectionsInFileOrder()) {
        if (keepComments)
            for (std::string& comment : CommentsAbove(section->Info.Line)) lines.push_back(std::move(comment));
        lines.push_back("[" + section->Name + "]");
        const KeyList keys = KeysInFileOrder(section->Info);
        const size_t width = LongestName(keys);
        for (const TSectionInfo::Key* key : keys) {
            if (keepComments)
                for (const std::string& comment : CommentsAbove(key->Line)) lines.push_back("  " + comment);
            lines.push_back("  " + Padded(key->Name, width) + " = " + *key->Value);
        }
        // Each section ends with one blank line; blank lines from the input are not reproduced.
        lines.emplace_back();
    }
    return lines;
}

void TFastIniFile::UpdateFile() {
    // An unchanged file is never written.
    if (!modified_) return;
    std::string bytes;
    // Lines are always joined with CRLF, whatever the input used.
    for (const std::string& line : GetStrings(KeepComments)) bytes += line + "\r\n";
    if (!platform::ReplaceFileContents(platform::Paths::Resolve(FileName()), bytes))
        throw EIniFileException("Unable to write to " + FileName());
    // Cleared only after a successful write, so a failed write can be retried and the destructor
    // tries it again.
    modified_ = false;
}

}  // namespace morvek
