#pragma once

#include <string>

namespace morvek {

// The settings shared with the platform loader, section "General" of Q_LoaderCfg.vol or
// LoaderCfg.vol in the program folder. Read through TFastIniFile, written key by key through
// TIniFile, because other programs write the same files.
struct TLoaderCfg {
    std::string ProgramName;
    std::string NewProgramInfoURL;
    std::string ProgramVersion;
    std::string ProgramCaption;
    std::string ProgramLogo;
    bool IsAutoUpdate = false;
};

constexpr char kLoaderCfgSection[] = "General";
// The client's version, written into the loader file at every start.
constexpr char kClientVersion[] = "1.12";

TLoaderCfg& LoaderCfg();
const std::string& LoaderCfgFile();

// Once until FreeLoaderCfg: chooses the file, reads it and writes kClientVersion as
// "ProgramVersion" (a failed write goes to the debug output). A non-integer "IsAutoUpdate" raises.
void InitLoaderCfg();
void FreeLoaderCfg();
void LoadLoaderCfg();
void SetLoaderCfgFile(const std::string& file);
void SaveProgramVersion(const std::string& version);
void SetProgramUpdateSign(const std::string& file, const std::string& text);

// One value of any INI file: written through TIniFile (raising on failure), read through
// TFastIniFile when the file exists.
void WriteIniValue(const std::string& file, const std::string& section, const std::string& key,
                   const std::string& value);
std::string ReadIniValue(const std::string& file, const std::string& section, const std::string& key,
                         const std::string& defaultValue);
// "General"/"IsDownLoading": "1" while a sound-pack update runs.
void SetDownLoading(const std::string& file, const std::string& text);
bool IsDownLoading(const std::string& file);

}  // namespace morvek
