#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "table/SoundManager.h"

namespace morvek::test {

// Stands in for the sound player library while it lives: every TBrinkel made meanwhile records its
// calls here and plays nothing. A source is read whole (its entry and bytes are recorded) and held like the
// library holds it: a sound played once is done at once and closed, a loop is closed by StopAll or
// by the player's end. A player made while it lives must be gone when it ends (a global sound manager
// left alive would record into the next test's recording): the test fails otherwise.
class RecordingBrinkel {
public:
    struct Call {
        std::string Export;  // "new", "delete", "play_by_name", "loop_play_by_name",
                             // "loop_play_by_name_by_time", "play", "loop_play", "loop_play_by_time",
                             // "stop_all"
        std::string Path;    // the path of a by-name export, the package entry of a source
        int32_t Type = 0;
        int32_t Ms = 0;
        std::string Bytes;  // what a source holds
    };

    RecordingBrinkel() : exports_(Exports()) { Current() = this; }
    ~RecordingBrinkel() {
        CloseLoops();
        Current() = nullptr;
        if (players_ != 0)
            ADD_FAILURE() << players_ << " sound player(s) made while the recording lived are still alive "
                          << "(FreeSoundManager / FreeMusicManager, or a TBrinkel that outlives the recording)";
    }
    RecordingBrinkel(const RecordingBrinkel&) = delete;
    RecordingBrinkel& operator=(const RecordingBrinkel&) = delete;

    std::vector<Call> Calls;
    int Closes = 0;

    // The paths and package entries of the calls that start a sound, in order.
    std::vector<std::string> Played() const {
        std::vector<std::string> played;
        for (const Call& call : Calls)
            if (call.Export != "new" && call.Export != "delete" && call.Export != "stop_all")
                played.push_back(call.Path);
        return played;
    }
    // The tail of each played path after the given folder (the whole path when it does not start so).
    std::vector<std::string> PlayedUnder(const std::string& folder) const {
        std::vector<std::string> tails;
        for (std::string path : Played())
            tails.push_back(path.rfind(folder, 0) == 0 ? path.substr(folder.size()) : path);
        return tails;
    }

private:
    static RecordingBrinkel*& Current() {
        static RecordingBrinkel* current = nullptr;
        return current;
    }
    static void Record(Call call) {
        if (Current()) Current()->Calls.push_back(std::move(call));
    }
    static std::string ReadAll(const BrinkelSource* source) {
        std::string bytes(static_cast<size_t>(source->GetSize(source->Context)), '\0');
        int32_t length = static_cast<int32_t>(bytes.size());
        source->ReadInto(source->Context, bytes.data(), 0, &length);
        bytes.resize(static_cast<size_t>(length));
        return bytes;
    }
    static int32_t Take(const char* name, const BrinkelSource* source, int32_t type, int32_t ms, bool loop) {
        Record({name, PackageSourceEntry(*source), type, ms, ReadAll(source)});
        if (Current() && loop) {
            Current()->loops_.push_back(*source);
        } else {
            source->Close(source->Context);
            if (Current()) ++Current()->Closes;
        }
        return 1;
    }
    void CloseLoops() {
        for (const BrinkelSource& source : loops_) {
            source.Close(source.Context);
            ++Closes;
        }
        loops_.clear();
    }
    static TBrinkelExports Exports() {
        TBrinkelExports e;
        e.New = [](void*) -> void* {
            Record({"new", "", 0, 0, ""});
            if (Current()) ++Current()->players_;
            return reinterpret_cast<void*>(uintptr_t{1});
        };
        e.Delete = [](void*) {
            Record({"delete", "", 0, 0, ""});
            if (Current()) {
                --Current()->players_;
                Current()->CloseLoops();
            }
        };
        e.PlayByName = [](void*, const char* path, int32_t type) -> int32_t {
            Record({"play_by_name", path, type, 0, ""});
            return 1;
        };
        e.LoopPlayByName = [](void*, const char* path, int32_t type) -> int32_t {
            Record({"loop_play_by_name", path, type, 0, ""});
            return 1;
        };
        e.LoopPlayByNameByTime = [](void*, const char* path, int32_t type, int32_t ms) -> int32_t {
            Record({"loop_play_by_name_by_time", path, type, ms, ""});
            return 1;
        };
        e.Play = [](void*, const BrinkelSource* s, int32_t type) { return Take("play", s, type, 0, false); };
        e.LoopPlay = [](void*, const BrinkelSource* s, int32_t type) { return Take("loop_play", s, type, 0, true); };
        e.LoopPlayByTime = [](void*, const BrinkelSource* s, int32_t type, int32_t ms) {
            return Take("loop_play_by_time", s, type, ms, true);
        };
        e.StopAll = [](void*) {
            Record({"stop_all", "", 0, 0, ""});
            if (Current()) Current()->CloseLoops();
        };
        return e;
    }

    ScopedBrinkelExports exports_;
    std::vector<BrinkelSource> loops_;
    int players_ = 0;
};

}  // namespace morvek::test
