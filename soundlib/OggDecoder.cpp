#include "soundlib/OggDecoder.h"

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "soundlib/Pcm.h"
#include "soundlib/Source.h"

namespace brinkel {

namespace {

constexpr int kSamplesPerRead = 4096;
constexpr double kHalfPower = 0.7071067811865476;  // 1/√2

// The source as vorbisfile sees it: the decoder's source with a read position of its own.
// vorbisfile's close callback frees it; the source stays the decoder's, so that a stream can
// start over from it.
// Reads stop at the size the source gave, so that vorbisfile's search back from the end and its
// reads agree on where the file ends.
struct OggStream {
    const OwnedSource* Source = nullptr;
    int64_t Size = 0;
    int64_t Position = 0;
};

size_t ReadCallback(void* buffer, size_t size, size_t count, void* data) {
    auto* s = static_cast<OggStream*>(data);
    if (size == 0) return 0;
    const size_t wanted =
        std::min<size_t>(size * count, static_cast<size_t>(std::max<int64_t>(s->Size - s->Position, 0)));
    size_t got = 0;
    while (got < wanted) {
        const auto chunk = static_cast<int32_t>(std::min<size_t>(wanted - got, INT32_MAX));
        const int32_t n = s->Source->ReadInto(static_cast<uint8_t*>(buffer) + got, s->Position, chunk);
        s->Position += n;
        got += static_cast<size_t>(n);
        if (n < chunk) break;
    }
    return got / size;
}

int SeekCallback(void* data, ogg_int64_t offset, int origin) {
    auto* s = static_cast<OggStream*>(data);
    const int64_t size = s->Size;
    int64_t target = offset;
    if (origin == SEEK_CUR) target = s->Position + offset;
    if (origin == SEEK_END) target = size + offset;
    s->Position = std::clamp<int64_t>(target, 0, size);
    return 0;
}

long TellCallback(void* data) { return static_cast<long>(static_cast<OggStream*>(data)->Position); }

int CloseCallback(void* data) {
    delete static_cast<OggStream*>(data);
    return 0;
}

}  // namespace

int16_t FloatToPcm16(double x) {
    const double v = x * 32767.99998474121;
    if (v >= 32767) return 32767;
    if (v <= -32768) return -32768;
    return static_cast<int16_t>(std::lrint(v));
}

void DownMix(const float* const* pcm, int channels, int i, double& left, double& right) {
    switch (channels) {
        case 1: left = right = pcm[0][i]; return;
        case 2:
            left = pcm[0][i];
            right = pcm[1][i];
            return;
        case 3:
            left = pcm[0][i] + kHalfPower * pcm[1][i];
            right = pcm[2][i] + kHalfPower * pcm[1][i];
            return;
        case 4:
            left = pcm[0][i] + kHalfPower * pcm[2][i];
            right = pcm[1][i] + kHalfPower * pcm[3][i];
            return;
        default:
            left = pcm[0][i] + kHalfPower * pcm[1][i] + kHalfPower * pcm[3][i];
            right = pcm[2][i] + kHalfPower * pcm[1][i] + kHalfPower * pcm[4][i];
            if (channels >= 6) {
                left += pcm[5][i];
                right += pcm[5][i];
            }
            return;
    }
}

struct COggDecoder::Record {
    OwnedSource Source;
    int64_t Size = 0;
    int64_t LengthMs = 0;
    int32_t SampleRate = 0;
    OggVorbis_File File{};
    bool Opened = false;
    SoundBlock Block;
    std::vector<uint8_t> Buffer;  // only grows
    // A seekable file is read link by link from 0; the sound is the first logical stream.
    int CurrentLink = 0;
    bool End = false;
    // After an error of a read or a seek, vorbisfile's state is not to be used again: a later
    // read can divide by zero inside the library. TellMs then answers the last position it gave
    // (0 before any), and the next seek starts the stream over from the source.
    bool Broken = false;
    int64_t LastGoodMs = 0;

    ~Record() { Close(); }

    void Close() {
        if (Opened) ov_clear(&File);
        Opened = false;
        File = {};
    }

    // A fresh vorbisfile state at the start of the file.
    bool OpenStream() {
        Close();
        CurrentLink = 0;
        End = false;
        Broken = false;
        Block = {};
        auto* stream = new OggStream{&Source, Size, 0};
        const ov_callbacks callbacks{ReadCallback, SeekCallback, CloseCallback, TellCallback};
        if (ov_open_callbacks(stream, &File, nullptr, 0, callbacks) != 0) {
            delete stream;  // vorbisfile does not close what it failed to open
            File = {};
            return false;
        }
        Opened = true;
        // vorbisfile may leave a chained file positioned past its first link: start at the beginning.
        if (ov_streams(&File) == 0 || ov_raw_seek(&File, 0) != 0) {
            Close();
            return false;
        }
        return true;
    }
};

COggDecoder::COggDecoder() : r_(std::make_unique<Record>()) {}
COggDecoder::~COggDecoder() = default;

bool COggDecoder::Open(const BrinkelSource& source) {
    r_ = std::make_unique<Record>();
    r_->Source.Reset(source);
    r_->Size = r_->Source.Size();
    // A source that cannot deliver its last byte claims more than it holds: vorbisfile would search
    // back through the missing bytes from the claimed end for a very long time.
    uint8_t last = 0;
    if (r_->Size == 0 || r_->Source.ReadInto(&last, r_->Size - 1, 1) != 1 || !r_->OpenStream()) {
        r_ = std::make_unique<Record>();  // closes the source
        return false;
    }
    r_->SampleRate = static_cast<int32_t>(ov_info(&r_->File, -1)->rate);
    r_->LengthMs = std::max<int64_t>(static_cast<int64_t>(ov_time_total(&r_->File, 0) * 1000), 0);
    return true;
}

int64_t COggDecoder::LengthMs() { return r_->LengthMs; }
int32_t COggDecoder::SampleRate() { return r_->SampleRate; }
int32_t COggDecoder::BitsPerSample() { return 16; }
int32_t COggDecoder::Channels() { return 2; }

SoundBlock* COggDecoder::Decode() {
    Record& r = *r_;
    while (r.Opened && !r.End && r.Block.Consumed()) {
        float** pcm = nullptr;
        int link = 0;
        const long n = ov_read_float(&r.File, &pcm, kSamplesPerRead, &link);
        if (n == OV_HOLE) continue;
        if (n <= 0 || link != r.CurrentLink) {
            r.End = true;  // the end, an error, or a chained stream after the first
            r.Broken = n < 0;
            r.Block = {};
            break;
        }
        const int channels = ov_info(&r.File, link)->channels;
        const size_t bytes = static_cast<size_t>(n) * 4;
        if (r.Buffer.size() < bytes) r.Buffer.resize(bytes);
        uint8_t* out = r.Buffer.data();
        for (long i = 0; i < n; ++i, out += 4) {
            double left = 0;
            double right = 0;
            DownMix(pcm, channels, static_cast<int>(i), left, right);
            PutLe16(out, FloatToPcm16(left));
            PutLe16(out + 2, FloatToPcm16(right));
        }
        r.Block = {r.Buffer.data(), static_cast<int32_t>(r.Buffer.size()), static_cast<int32_t>(bytes), 0};
    }
    return &r.Block;
}

bool COggDecoder::SeekMs(int64_t ms) {
    Record& r = *r_;
    if (!r.Opened) return false;
    TellMs();  // the position to answer should the seek fail
    r.Block = {};
    if (r.Broken) {
        if (!r.OpenStream()) {
            r.End = true;
            return false;
        }
        if (ms == 0) return true;  // the loop's restart: a fresh stream is there already
    }
    if (ov_time_seek(&r.File, static_cast<double>(ms) / 1000.0) != 0) {
        r.End = true;
        r.Broken = true;
        return false;
    }
    r.End = false;
    return true;
}

int64_t COggDecoder::TellMs() {
    Record& r = *r_;
    if (!r.Opened || r.Broken) return r.LastGoodMs;
    const double ms = ov_time_tell(&r.File) * 1000;
    // Only a finite value in range is a position; anything else keeps the last one.
    if (std::isfinite(ms) && ms >= 0 && ms < 9.0e18) r.LastGoodMs = static_cast<int64_t>(ms);
    return r.LastGoodMs;
}

}  // namespace brinkel
