#pragma once
// Constants of the library's audio output.

#include <cstdint>

namespace brinkel::config {

// The sound card's stream: 48 kHz float stereo, 1024-frame periods (about 21 ms, well inside a
// quarter of the 200 ms streaming buffer). The card may answer with another rate.
constexpr int32_t kDeviceRate = 48000;
constexpr int32_t kDeviceChannels = 2;
constexpr int32_t kDevicePeriodFrames = 1024;

// The capture device renders MIDI at this rate.
constexpr int32_t kCaptureMidiRate = 44100;

// What a streaming buffer may be.
constexpr int32_t kMinChannels = 1;
constexpr int32_t kMaxChannels = 8;
constexpr int32_t kMinRate = 1;
constexpr int32_t kMaxRate = 192000;
constexpr int32_t kMinBufferBytes = 4;
constexpr int32_t kMaxBufferBytes = 0x0FFFFFFF;

// A streaming buffer holds 200 ms.
constexpr int32_t kBufferMs = 200;

// A MIDI file larger than this is refused unread.
constexpr int64_t kMaxMidiBytes = 16 * 1024 * 1024;

// SoundFonts tried in order: the system's General MIDI choice, then the one the library installs.
constexpr const char* kSoundFonts[] = {"/usr/share/sounds/sf2/default-GM.sf2", "/usr/share/sounds/sf2/TimGM6mb.sf2"};

}  // namespace brinkel::config
