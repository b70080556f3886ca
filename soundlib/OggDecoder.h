#pragma once

#include <memory>

#include "soundlib/SoundDecoder.h"

namespace brinkel {

class COggDecoder : public ISoundDecoder {
public:
    COggDecoder();
    ~COggDecoder() override;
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

// One float sample to 16 bits: x × (2^31 − 1) / 65536, clamped, rounded half to even.
int16_t FloatToPcm16(double x);
// Down-mixes frame i of a Vorbis-ordered channel set to stereo.
void DownMix(const float* const* pcm, int channels, int i, double& left, double& right);

}  // namespace brinkel
