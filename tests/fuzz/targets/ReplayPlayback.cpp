// The recorder fed server and client texts, then its entry (or, with flag bit 1, the input as a
// stored log) loaded and played to its end by a viewer, as a pasted share text would be. The
// input is a flag byte, then texts separated by LF; a text starting with ">" is one the client sent.

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "foundation/Convert.h"
#include "replay/ReplayFile.h"
#include "tests/fuzz/FuzzSupport.h"

using namespace morvek;

namespace {

class FourSeatTable final : public TPaiShiData_Base {
public:
    int32_t SeatCount() const override { return 4; }
};

class Ticks final : public TAbstractTimer {
public:
    void Tick() { DoTimer(); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    test::FuzzInput input(data, size);
    const uint8_t flags = input.Byte();
    const std::string texts(input.Rest());
    const std::string path = test::ScratchPath("playback.rpy");
    test::RemoveScratchFile("playback.rpy");
    ScopedLocalNow now(MakeLocalTime(2013, 5, 7, 8, 9, 10));

    auto table = MakeTable<FourSeatTable>();
    TtagUser user;
    const char* names[] = {"bob", "carol", "alice", "dave"};
    for (int32_t seat = 0; seat < 4; ++seat) {
        user.Name = names[seat];
        table->SetSeatUser(seat, user);
    }
    table->SetMyName("alice");

    TReplayRecord record;
    record.GameCode = "MORVEK";
    record.IdPart2 = "B";
    record.RecorderName = "alice";
    record.SeatCount = 4;
    if ((flags & 1) != 0) {
        TReplayWriteFile file("MORVEK", path, 5, 0, [](uint32_t) {});
        if (!file.AddEntry(texts, record)) std::abort();  // the scratch folder is writable
    } else {
        TReceivedMsgs recorder("MORVEK", path, "1.12", [](uint32_t) {});
        recorder.RecordMessage("[sh_UI]alice", true);
        recorder.RecordMessage("[sh_Qiju_Join_Self]E\ralice\r2\r1", true);
        recorder.RecordMessage("[sg_QiJu_ID]E\rA_B_C_100_E_6", true);
        recorder.SetTable(table.get());
        recorder.FormatStartLines();
        size_t start = 0;
        while (start <= texts.size()) {
            const size_t end = std::min(texts.find('\n', start), texts.size());
            const std::string text = texts.substr(start, end - start);
            const bool sent = !text.empty() && text[0] == '>';
            recorder.RecordMessage(sent ? text.substr(1) : text, !sent);
            start = end + 1;
        }
        recorder.RecordMessage("[sg_Win_Balance]E", true);
    }

    auto timer = std::make_unique<Ticks>();
    Ticks* ticks = timer.get();
    TReplayReadFile player("MORVEK", path, 5, 0, std::move(timer), [](uint32_t) {});
    size_t sent = 0;
    player.SetMessageSink([&](const std::string& text) { sent += text.size(); });
    player.SetOwnerUserLine("[sh_UI]bob");
    player.SetConsortiaInfoLine("[sh_Consortia_Info]bob\rG");
    const bool loaded = player.LoadById("B");
    if (!loaded && !player.Messages().empty()) std::abort();  // a failed load plays nothing
    player.Play();
    // Message times may lie years apart: a bounded number of ticks, with forced stops between.
    for (int i = 0; i < 64 && player.GetState() == TReplayReadFile::kPlaying; ++i) {
        if ((flags & 2) != 0) player.Faster();
        ticks->Tick();
        if (i % 8 == 7) player.Stop(true);
    }
    player.Stop((flags & 4) != 0);
    player.ExportShareText();
    test::RemoveScratchFile("playback.rpy");
    return 0;
}
