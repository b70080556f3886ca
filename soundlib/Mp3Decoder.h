#pragma once

#include <memory>

#include "soundlib/SoundDecoder.h"

namespace brinkel {

class CMp3Decoder : public ISoundDecoder {
public:
    CMp3Decoder();
    ~CMp3Decoder() override;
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

namespace brinkel {

// One sample of libmad's 28-bit fixed point to 16 bits.
int16_t MadToPcm16(int32_t sample);

}  // namespace brinkel
