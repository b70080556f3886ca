#pragma once
// A decoder turns a data source into blocks of PCM samples for a streaming output buffer.

#include <cstdint>

#include "soundlib/Brinkel.h"

namespace brinkel {

// One block of PCM bytes. The consumer advances ReadPos; the block is consumed when ReadPos
// reaches Length.
struct SoundBlock {
    const uint8_t* Data = nullptr;
    int32_t Capacity = 0;
    int32_t Length = 0;
    int32_t ReadPos = 0;

    bool Consumed() const { return ReadPos >= Length; }
};

class ISoundDecoder {
public:
    // Takes over the source: it is closed exactly once, on a failed Open, on a later Open or when
    // the decoder is destroyed.
    virtual bool Open(const BrinkelSource& source) = 0;
    virtual int64_t LengthMs() = 0;
    virtual int32_t SampleRate() = 0;
    virtual int32_t BitsPerSample() = 0;
    virtual int32_t Channels() = 0;
    // The current block; a new one is made only when the current one is consumed. At the end of
    // the data the block stays consumed.
    virtual SoundBlock* Decode() = 0;
    virtual bool SeekMs(int64_t ms) = 0;
    virtual int64_t TellMs() = 0;
    virtual ~ISoundDecoder() = default;
};

}  // namespace brinkel
