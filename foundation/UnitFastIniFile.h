#pragma once

#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "foundation/IniFiles.h"

namespace morvek {

// The line number of a section or key made in memory: it sorts after everything loaded.
constexpr int32_t kNewLineNumber = std::numeric_limits<int32_t>::max();

// One section: its header line in the loaded file and its keys, by name without regard to case.
class TSectionInfo {
public:
    struct Key {
        std::string Name;                  // the first spelling
        std::optional<std::string> Value;  // none once deleted
        int32_t Line = kNewLineNumber;     // stays recorded after a delete
    };

    explicit TSectionInfo(int32_t line) : Line(line) {}

    int32_t Line;
    std::map<std::string, Key> Keys;  // by the upper-cased name
};

// An INI file read once into memory, answered from there, and written whole (keeping the order of
// sections and keys and the ";" comment lines above them) when something changed.
class TFastIniFile final : public TCustomIniFile {
public:
    // Loads the file when the name is not empty and it exists; a file that exists but cannot be
    // read raises, so that it is never taken as empty and overwritten.
    explicit TFastIniFile(const std::string& fileName);
    // Writes what changed; an error goes to the debug output.
    ~TFastIniFile() override;

    std::string ReadString(const std::string& section, const std::string& key,
                           const std::string& defaultValue) const override;
    void WriteString(const std::string& section, const std::string& key, const std::string& value) override;

    std::vector<std::string> ReadSections() const;
    std::vector<std::string> ReadSection(const std::string& section) const;
    // "key = value", the keys padded to the section's longest.
    std::vector<std::string> ReadSectionValues(const std::string& section) const;
    void EraseSection(const std::string& section);
    void DeleteKey(const std::string& section, const std::string& key);
    // Writes the file when modified (temp file and rename); raises when it cannot.
    void UpdateFile();

    // Replaces everything with these lines of an INI file.
    void SetStrings(const std::vector<std::string>& lines);
    // The file's lines in file order.
    std::vector<std::string> GetStrings(bool keepComments) const;

    bool Modified() const { return modified_; }

    bool KeepComments = true;

private:
    struct Section {
        std::string Name;
        TSectionInfo Info;
    };
    using KeyList = std::vector<const TSectionInfo::Key*>;

    const Section* FindSection(const std::string& name) const;
    Section& SectionFor(const std::string& name, int32_t line);
    std::vector<const Section*> SectionsInFileOrder() const;
    static KeyList KeysInFileOrder(const TSectionInfo& info);
    static size_t LongestName(const KeyList& keys);
    std::vector<std::string> CommentsAbove(int32_t line) const;

    bool modified_ = false;
    std::map<std::string, Section> sections_;  // by the upper-cased name
    std::vector<std::string> comments_;        // by line: the trimmed text of blank and ";" lines
};

}  // namespace morvek
