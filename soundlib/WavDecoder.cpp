#include "soundlib/WavDecoder.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "soundlib/Source.h"

namespace brinkel {

namespace {

constexpr int64_t kWindow = 65536;  // the most bytes one block or the "data" search covers
constexpr int64_t kSearchStart = 36;

uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t Le32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

// Rounds half to even (the default rounding mode), in one instruction where SSE2 has it.
inline int64_t RoundEven(double x) {
#ifdef __SSE2__
    return _mm_cvtsd_si64(_mm_set_sd(x));
#else
    return std::llrint(x);
#endif
}

// Scales each whole sample of `bytes` width at i in [first, end) by (D − i) × factor; p points at
// the sample of byte position `base`. Samples are little-endian, 8-bit ones unsigned around 128.
template <int bytes>
void Fade(uint8_t* p, int64_t base, int64_t first, int64_t end, int64_t dataSize, double factor) {
    for (int64_t i = first; i + bytes <= end; i += bytes) {
        uint8_t* s = p + (i - base);
        const double gain = static_cast<double>(dataSize - i) * factor;
        if constexpr (bytes == 1) {
            s[0] = static_cast<uint8_t>(RoundEven((s[0] - 128) * gain) + 128);
        } else {
            int64_t v = 0;
            for (int k = 0; k < bytes; ++k) v |= static_cast<int64_t>(s[k]) << (8 * k);
            constexpr int64_t sign = int64_t{1} << (8 * bytes - 1);
            v = (v ^ sign) - sign;  // sign-extend
            const auto out = static_cast<uint64_t>(RoundEven(static_cast<double>(v) * gain));
            for (int k = 0; k < bytes; ++k) s[k] = static_cast<uint8_t>(out >> (8 * k));
        }
    }
}

// The 16-bit fade, four samples at a time where SSE2 has it; the same products and rounding as
// the plain loop, which finishes the tail.
void Fade16(uint8_t* p, int64_t base, int64_t first, int64_t end, int64_t dataSize, double factor) {
#ifdef __SSE2__
    const __m128d f = _mm_set1_pd(factor);
    for (; first + 8 <= end; first += 8) {
        uint8_t* s = p + (first - base);
        const __m128i raw = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(s));
        const __m128i v = _mm_srai_epi32(_mm_unpacklo_epi16(raw, raw), 16);
        const auto left = static_cast<double>(dataSize - first);
        const __m128d g0 = _mm_mul_pd(_mm_set_pd(left - 2, left), f);
        const __m128d g1 = _mm_mul_pd(_mm_set_pd(left - 6, left - 4), f);
        const __m128i r0 = _mm_cvtpd_epi32(_mm_mul_pd(_mm_cvtepi32_pd(v), g0));
        const __m128i r1 = _mm_cvtpd_epi32(_mm_mul_pd(_mm_cvtepi32_pd(_mm_shuffle_epi32(v, 0xEE)), g1));
        const __m128i r = _mm_unpacklo_epi64(r0, r1);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(s), _mm_packs_epi32(r, r));
    }
#endif
    Fade<2>(p, base, first, end, dataSize, factor);
}

}  // namespace

struct CWavDecoder::Record {
    int64_t LengthMs = 0;
    int32_t SampleRate = 0;
    SoundBlock Block;
    OwnedSource Source;
    int32_t Channels = 0;
    int32_t Bits = 0;
    int64_t AvgBytesPerSec = 0;
    int32_t FrameBytes = 0;  // channels × bits / 8
    int64_t Window = 0;      // bytes per block: whole frames, at most 65536 where a frame allows
    int64_t DataSize = 0;    // D
    int64_t DataStart = 0;   // file offset of the first data byte
    int64_t Position = 0;    // bytes from the first data byte
    int64_t FadeStart = 0;   // m, bytes from the first data byte
    double FadeFactor = 0;   // 1 / (D − m)
    bool End = false;
    std::vector<uint8_t> Faded;  // faded copy of a block that reaches the fade; only grows

    bool Parse();
    bool FindData(int64_t fmtEnd);
    void FadeInto(const uint8_t* data, int32_t length);
};

CWavDecoder::CWavDecoder() : r_(std::make_unique<Record>()) {}
CWavDecoder::~CWavDecoder() = default;

bool CWavDecoder::Record::FindData(int64_t fmtEnd) {
    int32_t windowLength = static_cast<int32_t>(kWindow);
    const uint8_t* window = Source.ReadPtr(kSearchStart, windowLength);
    if (window == nullptr) return false;
    const int64_t windowEnd = kSearchStart + windowLength;
    // Walk the chunks after "fmt " first, so that "data" inside another chunk's text is no match.
    int64_t found = -1;
    for (int64_t p = fmtEnd; p >= kSearchStart && p + 8 <= windowEnd;) {
        const uint8_t* header = window + (p - kSearchStart);
        if (std::memcmp(header, "data", 4) == 0) {
            found = p;
            break;
        }
        const int64_t size = Le32(header + 4);
        p += 8 + size + (size & 1);
    }
    if (found < 0) {
        for (int32_t k = 0; k + 4 <= windowLength; ++k) {
            if (std::memcmp(window + k, "data", 4) == 0) {
                found = kSearchStart + k;
                break;
            }
        }
    }
    if (found < 0) return false;
    uint8_t header[8];
    if (Source.ReadInto(header, found, 8) != 8) return false;
    DataSize = Le32(header + 4);
    DataStart = found + 8;
    return true;
}

bool CWavDecoder::Record::Parse() {
    uint8_t riff[12];
    uint8_t fmt[24];
    if (Source.ReadInto(riff, 0, 12) != 12 || std::memcmp(riff, "RIFF", 4) != 0) return false;
    if (Source.ReadInto(fmt, 12, 24) != 24 || std::memcmp(fmt, "fmt", 3) != 0) return false;
    if (Le16(fmt + 8) != 1) return false;  // PCM only
    Channels = Le16(fmt + 10);
    SampleRate = static_cast<int32_t>(std::min<uint32_t>(Le32(fmt + 12), INT32_MAX));
    AvgBytesPerSec = Le32(fmt + 16);
    Bits = Le16(fmt + 22);
    if (Channels == 0 || SampleRate == 0 || AvgBytesPerSec == 0) return false;
    if (Bits != 8 && Bits != 16 && Bits != 24 && Bits != 32) return false;
    const int64_t fmtSize = Le32(fmt + 4);
    if (!FindData(20 + fmtSize + (fmtSize & 1))) return false;

    FrameBytes = Channels * (Bits / 8);
    Window = std::max<int64_t>(kWindow / FrameBytes, 1) * FrameBytes;
    LengthMs = DataSize * 1000 / AvgBytesPerSec;
    // The fade covers the last 140 ms, or the last eighth of a shorter sound.
    const auto byTime =
        static_cast<int64_t>(static_cast<double>(DataSize) - 0.14 * static_cast<double>(AvgBytesPerSec));
    int64_t m = std::max(byTime, 7 * DataSize / 8) / 4 * 4;
    if (m == DataSize) m -= 4;
    FadeStart = m;
    FadeFactor = 1.0 / static_cast<double>(DataSize - m);
    Position = 0;
    End = false;
    Block = {};
    return true;
}

bool CWavDecoder::Open(const BrinkelSource& source) {
    r_ = std::make_unique<Record>();  // closes a source held before
    r_->Source.Reset(source);
    if (r_->Parse()) return true;
    r_ = std::make_unique<Record>();
    return false;
}

int64_t CWavDecoder::LengthMs() { return r_->LengthMs; }
int32_t CWavDecoder::SampleRate() { return r_->SampleRate; }
int32_t CWavDecoder::BitsPerSample() { return r_->Bits; }
int32_t CWavDecoder::Channels() { return r_->Channels; }

// The source's memory is never written: the faded block is a copy in the decoder's buffer.
void CWavDecoder::Record::FadeInto(const uint8_t* data, int32_t length) {
    if (Faded.size() < static_cast<size_t>(length)) Faded.resize(length);
    std::memcpy(Faded.data(), data, length);
    const int32_t sampleBytes = Bits / 8;
    int64_t first = std::max(Position, FadeStart);
    first = (first + sampleBytes - 1) / sampleBytes * sampleBytes;
    const int64_t end = Position + length;
    uint8_t* p = Faded.data();
    switch (sampleBytes) {
        case 1: Fade<1>(p, Position, first, end, DataSize, FadeFactor); break;
        case 2: Fade16(p, Position, first, end, DataSize, FadeFactor); break;
        case 3: Fade<3>(p, Position, first, end, DataSize, FadeFactor); break;
        default: Fade<4>(p, Position, first, end, DataSize, FadeFactor); break;
    }
    Block.Data = Faded.data();
    Block.Capacity = static_cast<int32_t>(Faded.size());
}

SoundBlock* CWavDecoder::Decode() {
    Record& r = *r_;
    while (!r.End && r.Block.Consumed()) {
        const int64_t left = r.DataSize - r.Position;
        int32_t length = static_cast<int32_t>(std::clamp<int64_t>(left, 0, r.Window));
        const uint8_t* data = r.Source.ReadPtr(r.DataStart + r.Position, length);
        r.Block = {};
        if (length == 0) {
            r.End = true;
            break;
        }
        if (r.Position + length > r.FadeStart) {
            r.FadeInto(data, length);
        } else {
            r.Block.Data = data;
            r.Block.Capacity = length;
        }
        r.Block.Length = length;
        r.Position += length;
    }
    return &r.Block;
}

bool CWavDecoder::SeekMs(int64_t ms) {
    Record& r = *r_;
    if (r.AvgBytesPerSec == 0) return false;
    const int64_t bytes = std::clamp<int64_t>(ms, 0, INT64_MAX / r.AvgBytesPerSec) * r.AvgBytesPerSec / 1000;
    r.Position = bytes / r.FrameBytes * r.FrameBytes;
    r.End = false;
    r.Block = {};
    return true;
}

int64_t CWavDecoder::TellMs() { return r_->AvgBytesPerSec == 0 ? 0 : r_->Position * 1000 / r_->AvgBytesPerSec; }

}  // namespace brinkel
