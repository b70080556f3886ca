/*
 * Builds Standard MIDI File bytes: events become an MTrk chunk with variable-length delta times,
 * tracks follow an MThd header, and MakeTune uses both to write a short one-channel tune.
 */
#include "tools/soundassets/SoundAssets.h"

namespace soundassets {

namespace {
// Seven bits per byte, most significant group first, high bit set on all but the last: 480 (0x1E0)
// gives 0x83 0x60. Five groups cover any 32-bit value.
void PutVarLen(Bytes& b, uint32_t v) {
    uint8_t groups[5];
    int n = 0;
    do {
        groups[n++] = static_cast<uint8_t>(v & 0x7F);
        v >>= 7;
    } while (v != 0);
    while (n-- > 0) b.push_back(static_cast<uint8_t>(groups[n] | (n > 0 ? 0x80 : 0)));
}
void PutBe(Bytes& b, uint32_t v, int bytes) {
    for (int k = bytes - 1; k >= 0; --k) b.push_back(static_cast<uint8_t>(v >> (8 * k)));
}
}  // namespace

Bytes MakeTrack(const std::vector<SmfEvent>& events) {
    Bytes body;
    for (const SmfEvent& e : events) {
        PutVarLen(body, e.Delta);
        body.insert(body.end(), e.Data.begin(), e.Data.end());
    }
    // Every track ends with the end-of-track meta event, right after the last event.
    body.insert(body.end(), {0x00, 0xFF, 0x2F, 0x00});
    Bytes b{'M', 'T', 'r', 'k'};
    PutBe(b, static_cast<uint32_t>(body.size()), 4);
    b.insert(b.end(), body.begin(), body.end());
    return b;
}

Bytes MakeSmf(uint16_t format, uint16_t division, const std::vector<Bytes>& tracks) {
    // Header length is fixed at 6, then format, track count and division, each big-endian.
    Bytes b{'M', 'T', 'h', 'd', 0, 0, 0, 6};
    PutBe(b, format, 2);
    PutBe(b, static_cast<uint32_t>(tracks.size()), 2);
    PutBe(b, division, 2);
    for (const Bytes& t : tracks) b.insert(b.end(), t.begin(), t.end());
    return b;
}

Bytes Tempo(uint32_t microsecondsPerQuarter) {
    Bytes b{0xFF, 0x51, 0x03};
    PutBe(b, microsecondsPerQuarter, 3);
    return b;
}

Bytes NoteOn(int channel, int key, int velocity) {
    return {static_cast<uint8_t>(0x90 | channel), static_cast<uint8_t>(key), static_cast<uint8_t>(velocity)};
}

Bytes NoteOff(int channel, int key) { return {static_cast<uint8_t>(0x80 | channel), static_cast<uint8_t>(key), 0}; }

Bytes MakeTune(int notes) {
    std::vector<SmfEvent> events{{0, Tempo(500000)}, {0, {0xC0, 0}}};
    for (int i = 0; i < notes; ++i) {
        // Keys climb by four from 60 and wrap every three notes: 60, 64, 68, 60. Each note lasts
        // 480 ticks, one quarter at this division, which at 500000 µs per quarter is half a
        // second.
        const int key = 60 + (i * 4) % 12;
        events.push_back({0, NoteOn(0, key, 100)});
        events.push_back({480, NoteOff(0, key)});
    }
    return MakeSmf(0, 480, {MakeTrack(events)});
}

}  // namespace soundassets
