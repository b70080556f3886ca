/*
 * Builds the typed INI reads and writes on the two text operations, so a subclass supplies only
 * ReadString and WriteString. TIniFile forwards these to the platform profile functions by file
 * name.
 */
#include "foundation/IniFiles.h"

#include "foundation/Convert.h"
#include "platform/ProfileIni.h"

namespace morvek {

int32_t TCustomIniFile::ReadInteger(const std::string& section, const std::string& key, int32_t defaultValue) const {
    // The empty default makes a missing key fall back just as a non-integer value does: "abc"
    // gives defaultValue.
    return StrToIntDef(ReadString(section, key, ""), defaultValue);
}

void TCustomIniFile::WriteInteger(const std::string& section, const std::string& key, int32_t value) {
    WriteString(section, key, std::to_string(value));
}

bool TCustomIniFile::ReadBool(const std::string& section, const std::string& key, bool defaultValue) const {
    // The default travels as 1 or 0, and any non-zero integer reads as true, so "2" is true and
    // "yes" gives the default.
    return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

void TCustomIniFile::WriteBool(const std::string& section, const std::string& key, bool value) {
    WriteString(section, key, value ? "1" : "0");
}

double TCustomIniFile::ReadFloat(const std::string& section, const std::string& key, double defaultValue) const {
    return StrToFloatDef(ReadString(section, key, ""), defaultValue);
}

void TCustomIniFile::WriteFloat(const std::string& section, const std::string& key, double value) {
    WriteString(section, key, FloatToStr(value));
}

std::string TIniFile::ReadString(const std::string& section, const std::string& key,
                                 const std::string& defaultValue) const {
    return platform::ProfileIni::ReadString(FileName(), section, key, defaultValue);
}

void TIniFile::WriteString(const std::string& section, const std::string& key, const std::string& value) {
    if (!platform::ProfileIni::WriteString(FileName(), section, key, value))
        throw EIniFileException("Unable to write to " + FileName());
}

}  // namespace morvek
