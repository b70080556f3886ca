#pragma once

#include <cstdint>
#include <string>

#include "foundation/Exception.h"

namespace morvek {

class EIniFileException : public Exception {
public:
    using Exception::Exception;
};

// An INI file by name: text reads and writes, and the typed operations built on them.
class TCustomIniFile {
public:
    explicit TCustomIniFile(std::string fileName) : fileName_(std::move(fileName)) {}
    virtual ~TCustomIniFile() = default;

    const std::string& FileName() const { return fileName_; }

    virtual std::string ReadString(const std::string& section, const std::string& key,
                                   const std::string& defaultValue) const = 0;
    virtual void WriteString(const std::string& section, const std::string& key, const std::string& value) = 0;

    // Integer text as StrToInt reads it, else the default.
    int32_t ReadInteger(const std::string& section, const std::string& key, int32_t defaultValue) const;
    void WriteInteger(const std::string& section, const std::string& key, int32_t value);
    // An integer, non-zero = true; written as "1" or "0".
    bool ReadBool(const std::string& section, const std::string& key, bool defaultValue) const;
    void WriteBool(const std::string& section, const std::string& key, bool value);
    double ReadFloat(const std::string& section, const std::string& key, double defaultValue) const;
    void WriteFloat(const std::string& section, const std::string& key, double value);

private:
    std::string fileName_;
};

// Every read and write goes straight to the file; a failed write raises "Unable to write to <file>".
class TIniFile final : public TCustomIniFile {
public:
    using TCustomIniFile::TCustomIniFile;

    std::string ReadString(const std::string& section, const std::string& key,
                           const std::string& defaultValue) const override;
    void WriteString(const std::string& section, const std::string& key, const std::string& value) override;
};

}  // namespace morvek
