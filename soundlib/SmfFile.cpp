/*
 * Checks that a Standard MIDI File is well formed and measures its playing time in one pass over
 * the bytes. Parse checks the header, then walks every chunk: each MTrk chunk goes through
 * ReadTrack, which steps event by event with a TrackReader, adds the track's tempo events to one
 * shared list and reports the tick of its end-of-track event, while chunks with other tags are
 * skipped by their length. The longest end tick is then turned into milliseconds, either from the
 * SMPTE division or through the merged tempo map.
 */
#include "soundlib/SmfFile.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

namespace brinkel {

namespace {

constexpr int64_t kDefaultTempo = 500000;  // µs per quarter note

// Big-endian read of `bytes` bytes; the caller has already checked that they exist. For example,
// 07 A1 20 gives 0x07A120 = 500000.
uint32_t Be(const uint8_t* p, int bytes) {
    uint32_t v = 0;
    for (int k = 0; k < bytes; ++k) v = v << 8 | p[k];
    return v;
}

class TrackReader {
public:
    TrackReader(const uint8_t* p, size_t n) : p_(p), end_(p + n) {}

    // A MIDI variable-length number carries seven bits per byte, with the high bit set on every
    // byte but the last, so 81 00 gives 128. It fails at the end of the data or when a fifth byte
    // would be needed, so a value is at most 2^28 − 1.
    bool VarLen(uint32_t& v) {
        v = 0;
        for (int k = 0; k < 4; ++k) {
            if (p_ == end_) return false;
            const uint8_t b = *p_++;
            v = v << 7 | (b & 0x7F);
            if (!(b & 0x80)) return true;
        }
        return false;  // more than four bytes
    }
    bool Byte(uint8_t& b) {
        if (p_ == end_) return false;
        b = *p_++;
        return true;
    }
    // The remaining count is compared rather than the pointer moved first, so a huge n fails
    // without running past the end, and a failed skip leaves the position unchanged.
    bool Skip(uint32_t n, const uint8_t** at = nullptr) {
        if (static_cast<size_t>(end_ - p_) < n) return false;
        if (at != nullptr) *at = p_;
        p_ += n;
        return true;
    }

private:
    const uint8_t* p_;
    const uint8_t* end_;
};

// Walks one track; collects its tempo changes (tick, µs per quarter) and its end tick.
bool ReadTrack(const uint8_t* data, size_t size, std::vector<std::pair<int64_t, int64_t>>& tempos, int64_t& endTick) {
    TrackReader r(data, size);
    int64_t tick = 0;
    // The last channel status byte; 0 means none has been seen, so a data byte at that point fails
    // the track.
    uint8_t running = 0;
    while (true) {
        uint32_t delta = 0;
        uint8_t status = 0;
        if (!r.VarLen(delta) || !r.Byte(status)) return false;
        tick += delta;
        if (status == 0xFF) {
            uint8_t type = 0;
            uint32_t length = 0;
            const uint8_t* body = nullptr;
            if (!r.Byte(type) || !r.VarLen(length) || !r.Skip(length, &body)) return false;
            // A track is valid only when it ends with a zero-length end-of-track meta event;
            // running out of bytes first fails it, and bytes after that event are ignored.
            if (type == 0x2F) {
                endTick = tick;
                return length == 0;
            }
            // The tempo is stored with its absolute tick; tempos from all tracks go into one list,
            // and a tempo event of another length is ignored.
            if (type == 0x51 && length == 3) tempos.emplace_back(tick, Be(body, 3));
            continue;
        }
        if (status == 0xF0 || status == 0xF7) {
            uint32_t length = 0;
            if (!r.VarLen(length) || !r.Skip(length)) return false;
            continue;
        }
        uint32_t dataBytes = 0;
        // A status byte sets the running status. A byte below 0x80 reuses it, and that byte was
        // already the first data byte, so one fewer byte is skipped.
        if (status & 0x80) {
            if (status >= 0xF0) return false;  // system messages do not belong in a file
            running = status;
        } else {
            if (running == 0) return false;
            dataBytes = 1;  // the byte read was the first data byte
        }
        const uint8_t kind = running & 0xF0;
        // Program change and channel pressure carry one data byte and the other channel messages
        // two. Under running status, a note-on reads one byte and then skips one.
        const uint32_t needed = (kind == 0xC0 || kind == 0xD0) ? 1 : 2;
        if (!r.Skip(needed - dataBytes)) return false;
    }
}

}  // namespace

std::optional<SmfFile> SmfFile::Parse(const uint8_t* data, size_t size) {
    // 14 bytes is the chunk header plus the six header fields. Because size is at least 14, size −
    // 8 cannot wrap.
    if (size < 14 || std::memcmp(data, "MThd", 4) != 0) return std::nullopt;
    const uint32_t headerLength = Be(data + 4, 4);
    if (headerLength < 6 || headerLength > size - 8) return std::nullopt;
    SmfFile file;
    file.format_ = static_cast<int32_t>(Be(data + 8, 2));
    const uint32_t division = Be(data + 12, 2);
    if (file.format_ > 2 || division == 0) return std::nullopt;

    std::vector<std::pair<int64_t, int64_t>> tempos;
    int64_t endTick = 0;
    // A header longer than six bytes is allowed; its extra bytes are stepped over by starting the
    // chunks at 8 + headerLength.
    for (size_t at = 8 + static_cast<size_t>(headerLength); at < size;) {
        if (size - at < 8) return std::nullopt;
        const uint32_t length = Be(data + at + 4, 4);
        // Compared with the bytes left, so a huge length cannot overflow the sum.
        if (length > size - at - 8) return std::nullopt;
        if (std::memcmp(data + at, "MTrk", 4) == 0) {
            int64_t trackEnd = 0;
            if (!ReadTrack(data + at + 8, length, tempos, trackEnd)) return std::nullopt;
            endTick = std::max(endTick, trackEnd);
            ++file.tracks_;
        }
        at += 8 + static_cast<size_t>(length);
    }
    if (file.tracks_ == 0) return std::nullopt;

    int64_t ms = 0;
    if (division & 0x8000) {
        // SMPTE: frames per second (29 meaning 29.97) × ticks per frame; the tempo does not count.
        const int fps = -static_cast<int8_t>(division >> 8);
        const int64_t ticksPerFrame = division & 0xFF;
        // Example: division 0xE728 has an upper byte of −25, so fps is 25, and 0x28 gives 40 ticks
        // per frame. 1000 ticks then give 1000 × 1000 / (25 × 40) = 1000 ms.
        if (ticksPerFrame == 0 || (fps != 24 && fps != 25 && fps != 29 && fps != 30)) return std::nullopt;
        // 128 bits: a track's end tick can pass 2^46, and 29.97 scales it by 100000.
        const __int128 ticks = endTick;
        ms = static_cast<int64_t>(std::min<__int128>(
            fps == 29 ? ticks * 100000 / (2997 * ticksPerFrame) : ticks * 1000 / (fps * ticksPerFrame), INT32_MAX));
    } else {
        // A stable sort keeps tempo events that share a tick in list order, so the last of them is
        // the one in force after that tick.
        std::stable_sort(tempos.begin(), tempos.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        // Σ ticks × µs per quarter, divided once; 128 bits so that no file can overflow it.
        __int128 tickMicros = 0;
        int64_t tick = 0;
        int64_t tempo = kDefaultTempo;
        for (const auto& [at, value] : tempos) {
            // Tempo changes at or after the end tick add nothing.
            if (at >= endTick) break;
            // Example with division 480, end tick 960 and a change at tick 480 to 250000: 480 ×
            // 500000 + 480 × 250000 = 360,000,000, divided by 480 × 1000 gives 750 ms.
            tickMicros += static_cast<__int128>(at - tick) * tempo;
            tick = at;
            tempo = value;
        }
        tickMicros += static_cast<__int128>(endTick - tick) * tempo;
        ms = static_cast<int64_t>(std::min<__int128>(tickMicros / (static_cast<int64_t>(division) * 1000), INT32_MAX));
    }
    file.lengthMs_ = std::min<int64_t>(ms, INT32_MAX);
    return file;
}

}  // namespace brinkel
