#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "soundlib/CaptureAudioDevice.h"
#include "soundlib/MidiOut.h"
#include "soundlib/NullAudioDevice.h"
#include "soundlib/OutputConfig.h"
#include "soundlib/SmfFile.h"
#include "tools/soundassets/SoundAssets.h"

using namespace brinkel;
using namespace soundassets;

namespace {

std::optional<int64_t> LengthOf(const Bytes& smf) {
    const auto file = SmfFile::Parse(smf.data(), smf.size());
    return file ? std::optional<int64_t>(file->LengthMs()) : std::nullopt;
}

Bytes OneNote(uint32_t offTick) {
    return MakeSmf(0, 480, {MakeTrack({{0, Tempo(500000)}, {0, NoteOn(0, 60, 100)}, {offTick, NoteOff(0, 60)}})});
}

// A track body without MakeTrack's end, for the structural faults.
Bytes RawTrack(const Bytes& body) {
    Bytes t{'M', 'T', 'r', 'k', 0, 0, 0, static_cast<uint8_t>(body.size())};
    t.insert(t.end(), body.begin(), body.end());
    return t;
}

Bytes WithHeader(const Bytes& track) {
    Bytes f{'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0x01, 0xE0};
    f.insert(f.end(), track.begin(), track.end());
    return f;
}

double Energy(const std::vector<float>& pcm, size_t from, size_t to) {
    double e = 0;
    for (size_t i = from; i < to && i < pcm.size(); ++i) e += std::fabs(pcm[i]);
    return e;
}

}  // namespace

TEST(SmfFile, MeasuresLengthThroughTheTempoMap) {
    EXPECT_EQ(LengthOf(OneNote(960)), 1000);
    // 480 ticks at 500000 µs, then 480 at 250000.
    EXPECT_EQ(
        LengthOf(MakeSmf(0, 480, {MakeTrack({{0, NoteOn(0, 60, 90)}, {480, Tempo(250000)}, {480, NoteOff(0, 60)}})})),
        750);
    // SMPTE 25 frames × 40 ticks: 1000 ticks a second, whatever the tempo says.
    EXPECT_EQ(
        LengthOf(MakeSmf(0, 0xE728, {MakeTrack({{0, Tempo(100000)}, {0, NoteOn(0, 60, 90)}, {1500, NoteOff(0, 60)}})})),
        1500);
    // At 29.97 frames a second the ticks are scaled by 100000 first: a file of many long deltas
    // must clamp, not overflow.
    const std::vector<SmfEvent> longDeltas(400000, SmfEvent{0x0FFFFFFF, {0xFF, 0x01, 0x00}});
    EXPECT_EQ(LengthOf(MakeSmf(0, 0xE364, {MakeTrack(longDeltas)})), INT32_MAX);
    // Format 1: the tempo track sets the pace, the longest track the end.
    const Bytes tempoTrack = MakeTrack({{0, Tempo(250000)}});
    const Bytes shortTrack = MakeTrack({{0, NoteOn(1, 64, 90)}, {960, NoteOff(1, 64)}});
    const Bytes longTrack = MakeTrack({{0, NoteOn(0, 60, 90)}, {1920, NoteOff(0, 60)}});
    const auto file = SmfFile::Parse(MakeSmf(1, 480, {tempoTrack, shortTrack, longTrack}).data(),
                                     MakeSmf(1, 480, {tempoTrack, shortTrack, longTrack}).size());
    ASSERT_TRUE(file);
    EXPECT_EQ(file->LengthMs(), 1000);
    EXPECT_EQ(file->Tracks(), 3);
    // Running status carries the note-off.
    EXPECT_EQ(LengthOf(WithHeader(RawTrack({0, 0x90, 60, 100, 0x87, 0x40, 60, 0, 0, 0xFF, 0x2F, 0}))), 1000);
}

TEST(SmfFile, RefusesStructuralFaults) {
    Bytes good = OneNote(960);
    auto patched = [&](size_t at, uint8_t v) {
        Bytes b = good;
        b[at] = v;
        return b;
    };
    const struct {
        const char* name;
        Bytes file;
    } cases[] = {
        {"RIFF", Bytes{'R', 'I', 'F', 'F', 0, 0, 0, 6, 0, 0, 0, 1, 0x01, 0xE0}},
        {"short header", patched(7, 5)},
        {"format 3", patched(9, 3)},
        {"division 0",
         [&] {
             Bytes b = good;
             b[12] = b[13] = 0;
             return b;
         }()},
        {"no track", Bytes(good.begin(), good.begin() + 14)},
        {"track past the end", patched(21, 0x7F)},
        {"cut track", Bytes(good.begin(), good.end() - 2)},
        {"five-byte delta", WithHeader(RawTrack({0x81, 0x81, 0x81, 0x81, 0x01, 0x90, 60, 1, 0, 0xFF, 0x2F, 0}))},
        {"running status without status", WithHeader(RawTrack({0, 60, 100, 0, 0xFF, 0x2F, 0}))},
        {"meta past the track", WithHeader(RawTrack({0, 0xFF, 0x01, 0x20, 'a', 0, 0xFF, 0x2F, 0}))},
        {"sysex past the track", WithHeader(RawTrack({0, 0xF0, 0x30, 1, 2}))},
        {"no end of track", WithHeader(RawTrack({0, 0x90, 60, 100}))},
    };
    for (const auto& c : cases) EXPECT_FALSE(SmfFile::Parse(c.file.data(), c.file.size())) << c.name;
}

namespace {

class MidiOutTest : public ::testing::Test {
protected:
    CMidiBuf* Sound(const Bytes& smf, const std::string& soundFont = DefaultSoundFont()) {
        outs_.push_back(std::make_unique<CMIDIOut>(device_, clock_, soundFont));
        sources_.push_back(std::make_unique<MemorySource>(smf));
        CMidiBuf* m = outs_.back()->CreateBuffer();
        sounds_.emplace_back(m);
        m->SetSource(sources_.back()->Source());
        return m;
    }
    // Advances in 20 ms pumps until the sound is finished; answers when (ms), or -1.
    int64_t FinishTime(CMidiBuf* m, int64_t limit) {
        for (int64_t t = 0; t <= limit; t += 20) {
            if (m->IsFinished()) return clock_.NowMs();
            device_->Advance(20);
        }
        return -1;
    }

    ManualClock clock_;
    std::shared_ptr<CaptureAudioDevice> device_ = std::make_shared<CaptureAudioDevice>(clock_);
    std::vector<std::unique_ptr<CMIDIOut>> outs_;
    std::vector<std::unique_ptr<MemorySource>> sources_;
    std::vector<std::unique_ptr<CMidiBuf>> sounds_;
};

}  // namespace

TEST_F(MidiOutTest, OnceEndsSoonAfterItsLastNote) {
    ASSERT_FALSE(DefaultSoundFont().empty());
    CMidiBuf* m = Sound(MakeTune(2));  // two quarter notes at 120 bpm: 1000 ms
    m->Play(false, -1);
    EXPECT_EQ(m->GetState(), CMidiBuf::Started);
    EXPECT_EQ(m->LengthMs(), 1000);
    EXPECT_FALSE(m->IsFinished());
    EXPECT_EQ(m->GetState(), CMidiBuf::SeenPlaying);
    const int64_t end = FinishTime(m, 3000);
    EXPECT_GE(end, 1000);
    EXPECT_LE(end, 1200);
    const auto pcm = device_->MidiCaptured();
    EXPECT_GT(Energy(pcm, 0, 88200), 1.0);  // the first 1000 ms sound
}

TEST_F(MidiOutTest, LoopsEndOnlyByTheirLimit) {
    CMidiBuf* forever = Sound(MakeTune(1));
    forever->Play(true, -1);
    EXPECT_EQ(FinishTime(forever, 3000), -1);
    forever->Stop();
    EXPECT_TRUE(forever->IsFinished());

    CMidiBuf* limited = Sound(MakeTune(1));
    const int64_t start = clock_.NowMs();
    limited->Play(true, 2000);
    EXPECT_EQ(FinishTime(limited, 3000) - start, 2000);
}

TEST_F(MidiOutTest, NothingRendersAfterStop) {
    CMidiBuf* m = Sound(MakeTune(8));
    m->Play(false, -1);
    device_->Advance(500);
    m->Stop();
    EXPECT_EQ(m->GetState(), CMidiBuf::Stopped);
    EXPECT_TRUE(m->IsFinished());
    const size_t rendered = device_->MidiCaptured().size();
    device_->Advance(500);
    EXPECT_EQ(device_->MidiCaptured().size(), rendered);
}

TEST_F(MidiOutTest, WhatCannotPlayIsFinishedAtTheFirstCheck) {
    MemorySource dummy(MakeTune(1));
    const struct {
        const char* name;
        Bytes smf;
        std::string soundFont;
    } cases[] = {
        {"no SoundFont", MakeTune(1), ""},
        {"missing SoundFont", MakeTune(1), "/nonexistent/none.sf2"},
        {"not a MIDI file", Bytes{'R', 'I', 'F', 'F', 1, 2, 3, 4}, DefaultSoundFont()},
        {"empty", Bytes{}, DefaultSoundFont()},
    };
    for (const auto& c : cases) {
        CMidiBuf* m = Sound(c.smf, c.soundFont);
        m->Play(false, -1);
        EXPECT_EQ(m->GetState(), CMidiBuf::Empty) << c.name;
        EXPECT_TRUE(m->IsFinished()) << c.name;
    }
    // A source that claims more than it holds.
    CMidiBuf* liar = Sound(MakeTune(1));
    sources_.back()->ReportedSize = 100000;
    liar->Play(false, -1);
    EXPECT_TRUE(liar->IsFinished());

    // The null device plays no MIDI.
    auto null = std::make_shared<NullAudioDevice>(clock_);
    CMIDIOut out(null, clock_, DefaultSoundFont());
    std::unique_ptr<CMidiBuf> m(out.CreateBuffer());
    m->SetSource(dummy.Source());
    m->Play(true, -1);
    EXPECT_TRUE(m->IsFinished());
}

TEST_F(MidiOutTest, SourceIsClosedOnceOnReplaceAndDelete) {
    MemorySource a(MakeTune(1)), b(MakeTune(1));
    CMIDIOut out(device_, clock_, DefaultSoundFont());
    CMidiBuf* m = out.CreateBuffer();
    m->SetSource(a.Source());
    m->Play(false, -1);
    m->SetSource(b.Source());
    EXPECT_EQ(a.Closes(), 1);
    out.DeleteBuffer(m);
    EXPECT_EQ(a.Closes(), 1);
    EXPECT_EQ(b.Closes(), 1);
}

namespace {

// The song from its start, rendered in pieces of `chunk` frames as a device asks for them.
std::vector<float> Rendered(MidiSong& song, const Bytes& smf, int32_t frames, int32_t chunk) {
    std::vector<float> pcm;
    if (!song.Load(smf.data(), static_cast<int32_t>(smf.size())) || !song.Start(false)) return pcm;
    std::vector<float> piece;
    for (int32_t done = 0; done < frames; done += chunk) {
        const int32_t n = std::min(chunk, frames - done);
        piece.assign(static_cast<size_t>(n) * 2, 0.0f);
        song.Render(piece.data(), n);
        pcm.insert(pcm.end(), piece.begin(), piece.end());
    }
    return pcm;
}

// Notes on a melodic channel and the drum channel with every setting as a new synthesiser has it.
Bytes PlainSong() {
    return MakeSmf(0, 480,
                   {MakeTrack({{0, Tempo(500000)},
                               {0, NoteOn(0, 60, 100)},
                               {0, NoteOn(3, 67, 90)},
                               {0, NoteOn(9, 38, 110)},
                               {480, NoteOff(0, 60)},
                               {0, NoteOff(3, 67)},
                               {0, NoteOff(9, 38)}})});
}

// A song that leaves the synthesiser changed: other programs and banks, controllers, the pedal
// held, a bend, full reverb and chorus, notes never released.
Bytes MessySong() {
    return MakeSmf(0, 480,
                   {MakeTrack({{0, Tempo(500000)},
                               {0, {0xB0, 0x00, 0x08}},
                               {0, {0xC0, 40}},
                               {0, {0xC3, 80}},
                               {0, {0xC9, 16}},
                               {0, {0xB0, 0x07, 30}},
                               {0, {0xB3, 0x0A, 0}},
                               {0, {0xB0, 0x5B, 127}},
                               {0, {0xB3, 0x5D, 127}},
                               {0, {0xB0, 0x40, 127}},
                               {0, {0xE3, 0x00, 0x7F}},
                               {0, NoteOn(0, 48, 127)},
                               {0, NoteOn(3, 72, 127)},
                               {0, NoteOn(9, 49, 127)},
                               {240, NoteOff(0, 48)},
                               {7680, NoteOff(3, 72)}})});
}

double Loudness(const std::vector<float>& pcm) { return Energy(pcm, 0, pcm.size()); }

}  // namespace

// A song's synthesiser serves the next song: what the next one plays is what a new one plays,
// however the last song left it and wherever its rendering stopped. The reverb and chorus keep
// their slow modulation running (a new synthesiser started later differs from one started now by
// as much), so the songs are held to the same loudness in every 25 ms rather than to the sample.
TEST(MidiEngine, AReusedSynthesiserPlaysAsANewOne) {
    ASSERT_FALSE(DefaultSoundFont().empty());
    const int32_t rate = config::kCaptureMidiRate;
    std::vector<float> fresh;
    {
        MidiEngine engine(rate, DefaultSoundFont());
        std::unique_ptr<MidiSong> song = engine.NewSong();
        ASSERT_NE(song, nullptr);
        fresh = Rendered(*song, PlainSong(), rate, 441);
    }
    ASSERT_GT(Loudness(fresh), 100.0);
    const struct {
        const char* name;
        Bytes before;
        int32_t frames;  // how far the song before was rendered
        int32_t chunk;
        bool stopped;  // stopped before it was dropped
    } cases[] = {
        {"messy, a second, odd pieces, stopped", MessySong(), rate, 300, true},
        {"messy, cut in its first block", MessySong(), 17, 17, false},
        {"messy, whole blocks", MessySong(), 64 * 100, 64, true},
        {"plain, to its end and past", PlainSong(), 2 * rate, 1000, false},
    };
    MidiEngine engine(rate, DefaultSoundFont());
    for (const auto& c : cases) {
        {
            std::unique_ptr<MidiSong> before = engine.NewSong();
            ASSERT_NE(before, nullptr) << c.name;
            EXPECT_GT(Loudness(Rendered(*before, c.before, c.frames, c.chunk)), 0.0) << c.name;
            if (c.stopped) before->Stop();
        }
        std::unique_ptr<MidiSong> after = engine.NewSong();
        ASSERT_NE(after, nullptr) << c.name;
        const std::vector<float> pcm = Rendered(*after, PlainSong(), rate, 441);
        ASSERT_EQ(pcm.size(), fresh.size()) << c.name;
        const size_t window = 2 * static_cast<size_t>(rate) / 40;
        for (size_t at = 0; at < pcm.size(); at += window) {
            const double heard = Energy(pcm, at, at + window), expected = Energy(fresh, at, at + window);
            EXPECT_NEAR(heard, expected, 0.05 * expected + 0.15) << c.name << ", at frame " << at / 2;
        }
    }
    EXPECT_EQ(engine.SynthesisersMade(), 1);
}

// Songs that play at once have a synthesiser each; the ones they leave serve the songs after.
TEST(MidiEngine, SongsAtOnceHaveASynthesiserEach) {
    ASSERT_FALSE(DefaultSoundFont().empty());
    auto engine = std::make_unique<MidiEngine>(config::kCaptureMidiRate, DefaultSoundFont());
    for (int round = 0; round < 3; ++round) {
        std::unique_ptr<MidiSong> a = engine->NewSong(), b = engine->NewSong();
        ASSERT_NE(a, nullptr);
        ASSERT_NE(b, nullptr);
        const Bytes tune = MakeTune(1);
        EXPECT_GT(Loudness(Rendered(*a, tune, 4410, 441)), 1.0);
        EXPECT_GT(Loudness(Rendered(*b, tune, 4410, 441)), 1.0);
        EXPECT_EQ(engine->SynthesisersMade(), 2) << "round " << round;
    }
    // A song may outlive its engine.
    std::unique_ptr<MidiSong> last = engine->NewSong();
    engine.reset();
    EXPECT_GT(Loudness(Rendered(*last, MakeTune(1), 4410, 441)), 1.0);
}
