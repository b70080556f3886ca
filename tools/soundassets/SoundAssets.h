#pragma once
// Test-sound encoders and an in-memory data source, for tests, benchmarks and tools only.

#include <cstdint>
#include <string>
#include <vector>

#include "soundlib/Brinkel.h"

namespace soundassets {

using Bytes = std::vector<uint8_t>;

// A RIFF/WAVE PCM file around `data` (already in the file's sample format).
struct WavSpec {
    uint16_t FormatTag = 1;
    uint16_t Channels = 1;
    uint32_t SampleRate = 8000;
    uint16_t Bits = 16;
    uint32_t AvgBytesPerSec = 0;  // 0: computed
    uint16_t BlockAlign = 0;      // 0: computed
    Bytes BeforeData;             // chunks placed between "fmt " and "data", already framed
    Bytes AfterData;              // chunks after "data", already framed
};
WavSpec PcmSpec(uint16_t channels, uint32_t sampleRate, uint16_t bits);
Bytes MakeWav(const WavSpec& spec, const Bytes& data);
// A framed RIFF chunk: id, size, body, pad byte.
Bytes MakeChunk(const char id[4], const Bytes& body);
// `count` 16-bit little-endian copies of `value`.
Bytes Pcm16(int16_t value, size_t count);
// The samples as 16-bit little-endian bytes.
Bytes Pcm16(const std::vector<int16_t>& samples);

// Channel-major float samples: channels[c][i].
using Planar = std::vector<std::vector<float>>;
// Ogg Vorbis of each part in turn (more than one part makes a chained file).
Bytes MakeOgg(int sampleRate, const std::vector<Planar>& parts);
// A sine of `hz` at `amplitude` for each channel, `frames` long.
Planar Sine(int channels, int sampleRate, double hz, double amplitude, size_t frames);

// CBR 128 kbit/s MP3 at 44.1 kHz without an Info frame or ID3 tag; interleaved when stereo.
Bytes MakeMp3(int channels, const std::vector<int16_t>& samples);

// Standard MIDI file pieces.
struct SmfEvent {
    uint32_t Delta;
    Bytes Data;  // status and data bytes, or FF type length data
};
Bytes MakeTrack(const std::vector<SmfEvent>& events);  // an "MTrk" chunk; ends with FF 2F 00
Bytes MakeSmf(uint16_t format, uint16_t division, const std::vector<Bytes>& tracks);
Bytes Tempo(uint32_t microsecondsPerQuarter);  // FF 51 03 tt tt tt
Bytes NoteOn(int channel, int key, int velocity);
Bytes NoteOff(int channel, int key);
// A one-track tune: `notes` quarter notes at 120 beats per minute, PPQ 480.
Bytes MakeTune(int notes);

// A BrinkelSource over a copy of bytes. It counts Close calls and may serve read-only pages.
class MemorySource {
public:
    explicit MemorySource(const Bytes& data, bool readOnlyPages = false);
    ~MemorySource();
    MemorySource(const MemorySource&) = delete;
    MemorySource& operator=(const MemorySource&) = delete;

    BrinkelSource Source();  // the record; its Context is this object
    int Closes() const { return closes_; }
    const uint8_t* Data() const { return data_; }
    size_t Size() const { return size_; }
    int64_t ReportedSize = -1;  // >= 0: what GetSize answers instead of the real size

private:
    static int64_t GetSize(void* context);
    static const void* ReadPtr(void* context, int64_t offset, int32_t* length);
    static void ReadInto(void* context, void* buffer, int64_t offset, int32_t* length);
    static void Close(void* context);

    uint8_t* data_ = nullptr;
    size_t size_ = 0;
    size_t mapped_ = 0;
    Bytes heap_;
    int closes_ = 0;
};

void WriteFile(const std::string& path, const Bytes& data);

}  // namespace soundassets
