#include "soundlib/SdlAudioDevice.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cstring>

#include "soundlib/OutputConfig.h"

namespace brinkel {

namespace {

// One sample as a float in [-1, 1).
template <int bits>
float SampleAt(const uint8_t* p) {
    if constexpr (bits == 8) {
        return static_cast<float>(p[0] - 128) * (1.0f / 128);
    } else if constexpr (bits == 16) {
        return static_cast<float>(static_cast<int16_t>(p[0] | p[1] << 8)) * (1.0f / 32768);
    } else if constexpr (bits == 24) {
        int32_t v = p[0] | p[1] << 8 | p[2] << 16;
        if (v & 0x800000) v -= 0x1000000;
        return static_cast<float>(v) * (1.0f / 8388608);
    } else {
        const uint32_t u = static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
        return static_cast<float>(static_cast<int32_t>(u)) * (1.0f / 2147483648.0f);
    }
}

// Frames are read with linear interpolation between the current frame and the next; whole frames
// are consumed as the phase passes them. Mono feeds both sides; of more channels the first two are
// heard. A frame that straddles the buffer's end is gathered byte by byte.
template <int bits>
void MixFrames(StreamBuffer& b, float* out, int32_t frames, int32_t outRate) {
    const AudioFormat& f = b.Format();
    const int32_t align = f.BlockAlign();
    const int32_t right = f.Channels > 1 ? bits / 8 : 0;
    const int32_t size = b.Size();
    const double step = static_cast<double>(f.SampleRate) / outRate;
    const uint8_t* mem = b.Memory.data();
    uint8_t wrapped[2][8 * 4];
    auto frameAt = [&](int32_t pos, int which) -> const uint8_t* {
        if (pos + align <= size) return mem + pos;
        for (int32_t k = 0; k < align; ++k) wrapped[which][k] = mem[(pos + k) % size];
        return wrapped[which];
    };
    for (int32_t i = 0; i < frames && b.Playing; ++i) {
        int32_t next = b.Position + align;
        if (next >= size) next -= size;
        const uint8_t* a = frameAt(b.Position, 0);
        const uint8_t* c = frameAt(next, 1);
        const auto t = static_cast<float>(b.Phase);
        const float l0 = SampleAt<bits>(a), r0 = SampleAt<bits>(a + right);
        const float l1 = SampleAt<bits>(c), r1 = SampleAt<bits>(c + right);
        out[2 * i] += l0 + (l1 - l0) * t;
        out[2 * i + 1] += r0 + (r1 - r0) * t;
        b.Phase += step;
        if (b.Phase >= 1.0) {
            const auto whole = static_cast<int64_t>(b.Phase);
            b.Phase -= static_cast<double>(whole);
            b.Consume(whole * align, [](const uint8_t*, int32_t) {});
        }
    }
}

}  // namespace

void MixStream(StreamBuffer& b, float* out, int32_t frames, int32_t outRate) {
    switch (b.Format().BitsPerSample) {
        case 8: MixFrames<8>(b, out, frames, outRate); break;
        case 16: MixFrames<16>(b, out, frames, outRate); break;
        case 24: MixFrames<24>(b, out, frames, outRate); break;
        default: MixFrames<32>(b, out, frames, outRate); break;
    }
}

std::unique_ptr<SdlAudioDevice> SdlAudioDevice::Open() {
    // SIGINT and SIGTERM keep their meaning for the program that loads the library: SDL would turn
    // them into quit events that nobody reads, and the program would play on.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return nullptr;
    SDL_AudioSpec want{};
    want.freq = config::kDeviceRate;
    want.format = AUDIO_F32SYS;
    want.channels = config::kDeviceChannels;
    want.samples = config::kDevicePeriodFrames;
    want.callback = Callback;
    SDL_AudioSpec have{};
    // The device starts paused, so the callback cannot run before the object exists.
    auto* device = new SdlAudioDevice(0, 0, 0);
    want.userdata = device;
    const SDL_AudioDeviceID id = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (id == 0) {
        delete device;  // quits the subsystem
        return nullptr;
    }
    device->id_ = id;
    device->rate_ = have.freq;
    device->scratch_.assign(static_cast<size_t>(have.samples) * 2, 0.0f);
    SDL_PauseAudioDevice(id, 0);
    return std::unique_ptr<SdlAudioDevice>(device);
}

SdlAudioDevice::SdlAudioDevice(uint32_t id, int32_t rate, int32_t period)
    : id_(id), rate_(rate), scratch_(static_cast<size_t>(period) * 2) {}

SdlAudioDevice::~SdlAudioDevice() {
    if (id_ != 0) SDL_CloseAudioDevice(id_);  // waits for a running callback
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SdlAudioDevice::Callback(void* self, uint8_t* stream, int length) {
    auto* device = static_cast<SdlAudioDevice*>(self);
    std::lock_guard lock(device->mutex_);
    device->Mix(reinterpret_cast<float*>(stream), length / static_cast<int>(2 * sizeof(float)));
}

void SdlAudioDevice::Mix(float* out, int32_t frames) {
    std::fill(out, out + 2 * frames, 0.0f);
    for (StreamBuffer* b : buffers_) {
        if (b->Playing) MixStream(*b, out, frames, rate_);
    }
    const auto period = static_cast<int32_t>(scratch_.size() / 2);
    for (MidiRenderSource* song : midi_) {
        for (int32_t done = 0; done < frames && period > 0;) {
            const int32_t n = std::min(period, frames - done);
            song->Render(scratch_.data(), n);
            for (int32_t k = 0; k < 2 * n; ++k) out[2 * done + k] += scratch_[k];
            done += n;
        }
    }
    for (int32_t k = 0; k < 2 * frames; ++k) out[k] = std::clamp(out[k], -1.0f, 1.0f);
}

}  // namespace brinkel
