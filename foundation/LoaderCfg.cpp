/*
 * Holds the loader settings in one lazily built state. InitLoaderCfg picks the file once,
 * SetLoaderCfgFile records it, and LoadLoaderCfg fills the fields from it. The helpers write
 * single keys of the same section straight to any file. FreeLoaderCfg resets everything, the
 * initialised flag included, so a later InitLoaderCfg runs again.
 */
#include "foundation/LoaderCfg.h"

#include "foundation/Convert.h"
#include "foundation/IniFiles.h"
#include "foundation/UnitFastIniFile.h"
#include "platform/DebugOutput.h"
#include "platform/Paths.h"

namespace morvek {
namespace {

struct LoaderCfgState {
    TLoaderCfg values;
    std::string file;
    bool initialised = false;
};

LoaderCfgState& TheLoaderCfgState() {
    static LoaderCfgState state;
    return state;
}

}  // namespace

TLoaderCfg& LoaderCfg() { return TheLoaderCfgState().values; }

const std::string& LoaderCfgFile() { return TheLoaderCfgState().file; }

void LoadLoaderCfg() {
    const TFastIniFile ini(LoaderCfgFile());
    TLoaderCfg& v = LoaderCfg();
    v.ProgramName = ini.ReadString(kLoaderCfgSection, "ProgramName", "");
    v.NewProgramInfoURL = ini.ReadString(kLoaderCfgSection, "NewProgramInfoURL", "");
    v.ProgramVersion = ini.ReadString(kLoaderCfgSection, "ProgramVersion", "");
    v.ProgramCaption = ini.ReadString(kLoaderCfgSection, "ProgramCaption", "");
    v.ProgramLogo = ini.ReadString(kLoaderCfgSection, "ProgramLogo", "");
    // A mistyped switch is off, as a missing one: one debug line, and the start goes on.
    try {
        v.IsAutoUpdate = StrToInt(ini.ReadString(kLoaderCfgSection, "IsAutoUpdate", "0")) != 0;
    } catch (const EConvertError& e) {
        platform::DebugOutput(std::string("LoaderCfg: \"IsAutoUpdate\" takes its default 0: ") + e.what());
        v.IsAutoUpdate = false;
    }
}

void SetLoaderCfgFile(const std::string& file) {
    TheLoaderCfgState().file = file;
    // Reading at once keeps the fields in step with the file just set; LoadLoaderCfg opens
    // whatever LoaderCfgFile names.
    LoadLoaderCfg();
}

void SaveProgramVersion(const std::string& version) {
    WriteIniValue(LoaderCfgFile(), kLoaderCfgSection, "ProgramVersion", version);
}

void SetProgramUpdateSign(const std::string& file, const std::string& text) {
    WriteIniValue(file, kLoaderCfgSection, "ProgramUpdateSign", text);
}

void InitLoaderCfg() {
    LoaderCfgState& state = TheLoaderCfgState();
    if (state.initialised) return;
    state.initialised = true;
    const std::string folder = platform::Paths::ProgramFolder();
    // Q_LoaderCfg.vol wins when it exists; otherwise LoaderCfg.vol is used, whether or not it
    // exists.
    SetLoaderCfgFile(platform::Paths::FileExists(folder + "Q_LoaderCfg.vol") ? folder + "Q_LoaderCfg.vol"
                                                                             : folder + "LoaderCfg.vol");
    // TIniFile raises when the file cannot be written; here that only leaves a debug line, and the
    // start goes on.
    try {
        SaveProgramVersion(kClientVersion);
    } catch (const std::exception& e) {
        platform::DebugOutput(e.what());
    }
}

void FreeLoaderCfg() { TheLoaderCfgState() = LoaderCfgState(); }

void WriteIniValue(const std::string& file, const std::string& section, const std::string& key,
                   const std::string& value) {
    TIniFile(file).WriteString(section, key, value);
}

std::string ReadIniValue(const std::string& file, const std::string& section, const std::string& key,
                         const std::string& defaultValue) {
    // A missing file gives the default without opening anything.
    if (!platform::Paths::FileExists(file)) return defaultValue;
    return TFastIniFile(file).ReadString(section, key, defaultValue);
}

void SetDownLoading(const std::string& file, const std::string& text) {
    WriteIniValue(file, kLoaderCfgSection, "IsDownLoading", text);
}

bool IsDownLoading(const std::string& file) {
    // Only the exact text "1" counts, so "01" or " 1" reads as not downloading.
    return ReadIniValue(file, kLoaderCfgSection, "IsDownLoading", "0") == "1";
}

}  // namespace morvek
