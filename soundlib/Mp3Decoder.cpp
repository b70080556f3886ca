/*
 * Decodes MP3 with libmad into little-endian 16-bit stereo blocks. Record holds the source,
 * libmad's state and a fixed input buffer. DecodeFrames repeats Refill, mad_frame_decode and
 * Synthesize until a block holds unread samples or the input ends. Open decodes through the first
 * frame, and TakeFirstFrame takes the sample rate and byte rate from that frame's header. It also
 * estimates the length from the file size. SeekMs and TellMs convert between time and byte offset
 * linearly with that first byte rate.
 */
#include "soundlib/Mp3Decoder.h"

#include <mad.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "soundlib/Pcm.h"
#include "soundlib/Source.h"

namespace brinkel {

namespace {

// Bytes read from the source per refill; the input array has MAD_BUFFER_GUARD bytes more for the
// zeros added at the end of the file.
constexpr int32_t kInputBytes = 16384;

}  // namespace

// MAD_F_ONE is 1.0 with 28 fraction bits, and the shift by 13 leaves 15. Example: 0x08000000 (0.5)
// becomes 16384. Full scale clips to ±32767.
int16_t MadToPcm16(int32_t sample) {
    if (sample >= MAD_F_ONE) return 32767;
    if (sample <= -MAD_F_ONE) return -32767;
    return static_cast<int16_t>(sample >> 13);
}

struct CMp3Decoder::Record {
    int64_t LengthMs = 0;
    int32_t SampleRate = 0;
    SoundBlock Block;
    std::vector<uint8_t> Pcm;  // only grows
    OwnedSource Source;
    int64_t Size = 0;
    int64_t FilePosition = 0;  // bytes of the source read so far
    int64_t DataStart = 0;     // offset of the first frame
    mad_stream Stream{};
    mad_frame Frame{};
    mad_synth Synth{};
    mad_timer_t Timer{};
    int64_t FrameMs = 0;
    int64_t FrameCount = 0;
    int64_t FramesDecoded = 0;
    int64_t BytesPerSec = 0;  // bit rate / 8 of the first frame; 0 = no playable frame
    bool HaveFrame = false;
    bool Loaded = false;      // input handed to libmad
    int32_t InputLength = 0;  // bytes in Input, guard included
    int32_t GuardBytes = 0;
    uint8_t Input[kInputBytes + MAD_BUFFER_GUARD]{};
    bool End = false;

    Record() { Init(); }
    ~Record() { Finish(); }

    void Init() {
        mad_stream_init(&Stream);
        mad_frame_init(&Frame);
        mad_synth_init(&Synth);
        mad_timer_reset(&Timer);
    }
    void Finish() {
        mad_synth_finish(&Synth);
        mad_frame_finish(&Frame);
        mad_stream_finish(&Stream);
    }
    // Back to the start of the file with libmad and the input fresh.
    void Reset() {
        Finish();
        Init();
        FilePosition = 0;
        FramesDecoded = 0;
        Loaded = false;
        InputLength = GuardBytes = 0;
        End = false;
        Block = {};
    }
    bool Refill();
    void TakeFirstFrame();
    void Synthesize();
    void DecodeFrames();
};

// The bytes from next_frame on, which libmad has not consumed, are moved to the front, and the
// rest of the buffer is filled from the source.
bool CMp3Decoder::Record::Refill() {
    int32_t keep = 0;
    if (Loaded && Stream.next_frame != nullptr) {
        keep = static_cast<int32_t>(Input + InputLength - Stream.next_frame);
        std::memmove(Input, Stream.next_frame, keep);
    }
    keep = std::max(keep - GuardBytes, 0);  // the guard is never read again as data
    // A kept remainder that fills the whole buffer contains no decodable frame, so refilling again
    // would make no progress.
    if (keep >= kInputBytes) return false;  // no frame fits: give up rather than spin
    const int32_t got = Source.ReadInto(Input + keep, FilePosition, kInputBytes - keep);
    if (got == 0) return false;
    FilePosition += got;
    InputLength = keep + got;
    GuardBytes = 0;
    // Once the source is exhausted, MAD_BUFFER_GUARD zero bytes follow the data; libmad needs them
    // to decode the final frame.
    if (FilePosition >= Size) {
        std::memset(Input + InputLength, 0, MAD_BUFFER_GUARD);
        GuardBytes = MAD_BUFFER_GUARD;
        InputLength += MAD_BUFFER_GUARD;
    }
    mad_stream_buffer(&Stream, Input, static_cast<unsigned long>(InputLength));
    // The stale BUFLEN error is cleared so that DecodeFrames does not refill again before
    // decoding.
    Stream.error = MAD_ERROR_NONE;
    Loaded = true;
    return true;
}

void CMp3Decoder::Record::TakeFirstFrame() {
    HaveFrame = true;
    SampleRate = static_cast<int32_t>(Frame.header.samplerate);
    BytesPerSec = static_cast<int64_t>(Frame.header.bitrate) / 8;
    FrameMs = mad_timer_count(Frame.header.duration, MAD_UNITS_MILLISECONDS);
    // Bytes read so far, less the real data still after this_frame, gives the frame's file offset.
    // Example: 16384 read, 16384 in the buffer, no guard and this_frame at Input+417 give 417.
    DataStart = FilePosition - (Input + InputLength - GuardBytes - Stream.this_frame);
    if (BytesPerSec > 0 && Size >= DataStart) {
        // In 128 bits: the size is the caller's answer, which may be anything up to 2^63 - 1.
        LengthMs = static_cast<int64_t>(
            std::min<__int128>(static_cast<__int128>(Size - DataStart) * 1000 / BytesPerSec, INT64_MAX));
        // Example: 1,000,417 bytes with DataStart 417 at 16000 bytes/s give 62500 ms. With FrameMs
        // 26 that is 2403 full frames plus one partial, so FrameCount is 2404.
        FrameCount = FrameMs > 0 ? LengthMs / FrameMs + (LengthMs % FrameMs != 0 ? 1 : 0) : 0;
    }
}

void CMp3Decoder::Record::Synthesize() {
    mad_timer_add(&Timer, Frame.header.duration);
    mad_synth_frame(&Synth, &Frame);
    ++FramesDecoded;
    const mad_pcm& pcm = Synth.pcm;
    // Each output frame takes 4 bytes, left then right. Mono repeats channel 0 on both sides.
    const size_t bytes = static_cast<size_t>(pcm.length) * 4;
    if (Pcm.size() < bytes) Pcm.resize(bytes);
    const int right = pcm.channels > 1 ? 1 : 0;
    uint8_t* out = Pcm.data();
    for (unsigned i = 0; i < pcm.length; ++i, out += 4) {
        PutLe16(out, MadToPcm16(pcm.samples[0][i]));
        PutLe16(out + 2, MadToPcm16(pcm.samples[right][i]));
    }
    // The block covers only this frame's bytes, though Pcm may be longer from an earlier, larger
    // frame.
    Block = {Pcm.data(), static_cast<int32_t>(Pcm.size()), static_cast<int32_t>(bytes), 0};
}

void CMp3Decoder::Record::DecodeFrames() {
    // BUFLEN and recoverable errors loop back. BUFLEN triggers a refill first, and the others skip
    // the damaged frame.
    while (!End && Block.Consumed()) {
        if (!Loaded || Stream.error == MAD_ERROR_BUFLEN) {
            if (!Refill()) {
                End = true;
                break;
            }
        }
        if (mad_frame_decode(&Frame, &Stream) != 0) {
            if (Stream.error == MAD_ERROR_BUFLEN || MAD_RECOVERABLE(Stream.error)) continue;
            End = true;
            break;
        }
        if (!HaveFrame) TakeFirstFrame();
        Synthesize();
    }
    // At the end, the block is emptied so Decode returns no samples, even if a partial frame
    // remained.
    if (End) Block = {};
}

CMp3Decoder::CMp3Decoder() : r_(std::make_unique<Record>()) {}
CMp3Decoder::~CMp3Decoder() = default;

bool CMp3Decoder::Open(const BrinkelSource& source) {
    // A fresh record per Open lets a decoder be reopened. Open returns true even when no frame
    // decodes; SampleRate and SeekMs then report failure.
    r_ = std::make_unique<Record>();
    r_->Source.Reset(source);
    r_->Size = r_->Source.Size();
    r_->DecodeFrames();  // through the first frame, whose samples become the first block
    return true;
}

int64_t CMp3Decoder::LengthMs() { return r_->LengthMs; }
int32_t CMp3Decoder::SampleRate() { return r_->BytesPerSec > 0 ? r_->SampleRate : 0; }
int32_t CMp3Decoder::BitsPerSample() { return 16; }
int32_t CMp3Decoder::Channels() { return 2; }

SoundBlock* CMp3Decoder::Decode() {
    r_->DecodeFrames();
    return &r_->Block;
}

bool CMp3Decoder::SeekMs(int64_t ms) {
    Record& r = *r_;
    if (r.BytesPerSec == 0) return false;
    // The upper bound keeps target * BytesPerSec within int64.
    const int64_t target = std::clamp<int64_t>(ms, 0, INT64_MAX / r.BytesPerSec);
    // The first frame's header was kept by Open; libmad starts afresh at the computed offset.
    r.Reset();
    // Example: 2000 ms at 16000 bytes/s with DataStart 417 gives offset 32417. The next Refill
    // reads from there, and libmad syncs to the next frame header.
    r.FilePosition = target * r.BytesPerSec / 1000 + r.DataStart;
    r.FramesDecoded = r.FrameMs > 0 ? target / r.FrameMs + 1 : 1;
    return true;
}

int64_t CMp3Decoder::TellMs() {
    const Record& r = *r_;
    // FilePosition counts bytes already read into the input buffer, so the answer can run ahead of
    // the decoded samples by up to one buffer.
    return r.BytesPerSec == 0 ? 0 : (r.FilePosition - r.DataStart) * 1000 / r.BytesPerSec;
}

}  // namespace brinkel
