/*
 * Declares the PCM WAV decoder behind the ISoundDecoder interface; all parsing and playback state
 * lives in the Record that r_ owns, which Open replaces on each call.
 */
#pragma once

#include <memory>

#include "soundlib/SoundDecoder.h"

namespace brinkel {

class CWavDecoder : public ISoundDecoder {
public:
    CWavDecoder();
    ~CWavDecoder() override;
    bool Open(const BrinkelSource& source) override;
    int64_t LengthMs() override;
    int32_t SampleRate() override;
    int32_t BitsPerSample() override;
    int32_t Channels() override;
    SoundBlock* Decode() override;
    bool SeekMs(int64_t ms) override;
    int64_t TellMs() override;

    struct Record;

private:
    std::unique_ptr<Record> r_;
};

}  // namespace brinkel
