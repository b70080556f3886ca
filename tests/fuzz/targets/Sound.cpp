// A sound file of one kind (MORVEK_FUZZ_DECODER, MORVEK_FUZZ_OGG for Ogg) through its decoder as the
// output buffer drives one: Open over a caller's source, blocks taken in pieces until the end,
// the loop restart (SeekMs(0)) at the end, seeks into the middle and past the end, and TellMs
// after each. An Ogg file's page checksums are repaired first, so that mutations reach the
// decoder.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "soundlib/Mp3Decoder.h"
#include "soundlib/OggDecoder.h"
#include "soundlib/WavDecoder.h"
#include "tests/fuzz/FuzzSupport.h"
#include "tools/soundassets/SoundAssets.h"

namespace {

// Enough PCM for any seed to reach its end, small enough to keep a unit fast.
constexpr int64_t kMaxDecodedBytes = int64_t{1} << 20;

// Takes blocks the way the refill does, in pieces of `piece` bytes; false at the end of the data.
bool Drain(brinkel::ISoundDecoder& decoder, int64_t& budget, int32_t piece) {
    while (budget > 0) {
        brinkel::SoundBlock* block = decoder.Decode();
        if (block->Consumed()) return false;
        if (block->Data == nullptr || block->Length > block->Capacity || block->ReadPos < 0) std::abort();
        const int32_t n = std::min(piece, block->Length - block->ReadPos);
        volatile uint8_t sink = block->Data[block->ReadPos + n - 1];  // the block's bytes are readable
        (void)sink;
        block->ReadPos += n;
        budget -= n;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> bytes(data, data + size);
#ifdef MORVEK_FUZZ_OGG
    morvek::test::RepairOggCrcs(bytes);
#endif
    soundassets::MemorySource source(bytes);
    {
        MORVEK_FUZZ_DECODER decoder;
        if (!decoder.Open(source.Source())) {
            if (source.Closes() != 1) std::abort();  // a failed Open closes the source
            return 0;
        }
        const int64_t length = decoder.LengthMs();
        decoder.SampleRate();
        decoder.BitsPerSample();
        decoder.Channels();
        int64_t budget = kMaxDecodedBytes;
        const int32_t piece = 1 + int32_t(size % 4093);
        Drain(decoder, budget, piece);
        decoder.TellMs();
        decoder.SeekMs(0);  // the loop's restart
        decoder.TellMs();
        Drain(decoder, budget, piece);
        decoder.SeekMs(length / 2);
        decoder.TellMs();
        Drain(decoder, budget, 4096);
        decoder.SeekMs(length + 1000);  // past the end
        decoder.TellMs();
        Drain(decoder, budget, 4096);
        decoder.SeekMs(0);
        decoder.TellMs();
        Drain(decoder, budget, 4096);
    }
    if (source.Closes() != 1) std::abort();  // the decoder closes its source exactly once
    return 0;
}
