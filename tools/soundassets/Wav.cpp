/*
 * Writes RIFF/WAVE files: little-endian helpers frame each chunk, MakeWav lays out "WAVE", the fmt
 * chunk, the caller's extra chunks and the data chunk inside one RIFF chunk, and Pcm16 turns
 * samples into little-endian bytes.
 */
#include <cstring>

#include "tools/soundassets/SoundAssets.h"

namespace soundassets {

namespace {
void Put16(Bytes& b, uint32_t v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(Bytes& b, uint32_t v) {
    Put16(b, v & 0xFFFF);
    Put16(b, v >> 16);
}
void PutId(Bytes& b, const char id[4]) {
    for (int k = 0; k < 4; ++k) b.push_back(static_cast<uint8_t>(id[k]));
}
}  // namespace

Bytes MakeChunk(const char id[4], const Bytes& body) {
    Bytes b;
    PutId(b, id);
    Put32(b, static_cast<uint32_t>(body.size()));
    b.insert(b.end(), body.begin(), body.end());
    // An odd body gets a zero pad byte that the size field does not count, so the next chunk
    // starts at an even offset.
    if (body.size() & 1) b.push_back(0);
    return b;
}

WavSpec PcmSpec(uint16_t channels, uint32_t sampleRate, uint16_t bits) {
    WavSpec spec;
    spec.Channels = channels;
    spec.SampleRate = sampleRate;
    spec.Bits = bits;
    return spec;
}

Bytes MakeWav(const WavSpec& spec, const Bytes& data) {
    // Zero fields are computed: stereo 16-bit gives 2 × 16 / 8 = 4 bytes per frame and, at 44100
    // Hz, 176400 bytes per second.
    const uint16_t align = spec.BlockAlign ? spec.BlockAlign : static_cast<uint16_t>(spec.Channels * spec.Bits / 8);
    Bytes fmt;
    Put16(fmt, spec.FormatTag);
    Put16(fmt, spec.Channels);
    Put32(fmt, spec.SampleRate);
    Put32(fmt, spec.AvgBytesPerSec ? spec.AvgBytesPerSec : spec.SampleRate * align);
    Put16(fmt, align);
    Put16(fmt, spec.Bits);
    Bytes body;
    PutId(body, "WAVE");
    Bytes f = MakeChunk("fmt ", fmt);
    body.insert(body.end(), f.begin(), f.end());
    body.insert(body.end(), spec.BeforeData.begin(), spec.BeforeData.end());
    Bytes d = MakeChunk("data", data);
    body.insert(body.end(), d.begin(), d.end());
    body.insert(body.end(), spec.AfterData.begin(), spec.AfterData.end());
    return MakeChunk("RIFF", body);
}

Bytes Pcm16(int16_t value, size_t count) { return Pcm16(std::vector<int16_t>(count, value)); }

Bytes Pcm16(const std::vector<int16_t>& samples) {
    Bytes b;
    // The cast keeps the two's-complement bits, so -1 is written as FF FF.
    for (int16_t v : samples) Put16(b, static_cast<uint16_t>(v));
    return b;
}

}  // namespace soundassets
