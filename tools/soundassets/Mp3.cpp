/*
 * Encodes 16-bit samples (interleaved when stereo) with LAME to a constant 128 kbit/s MP3 at 44.1
 * kHz without an Info frame or ID3 tag, into one buffer that takes both the encoded frames and the
 * flushed tail.
 */
#include <lame/lame.h>

#include <stdexcept>

#include "tools/soundassets/SoundAssets.h"

namespace soundassets {

Bytes MakeMp3(int channels, const std::vector<int16_t>& samples) {
    lame_global_flags* gf = lame_init();
    lame_set_num_channels(gf, channels);
    lame_set_in_samplerate(gf, 44100);
    lame_set_out_samplerate(gf, 44100);
    lame_set_mode(gf, channels == 1 ? MONO : STEREO);
    lame_set_brate(gf, 128);
    lame_set_VBR(gf, vbr_off);
    lame_set_bWriteVbrTag(gf, 0);  // no Info frame
    lame_set_write_id3tag_automatic(gf, 0);
    if (lame_init_params(gf) < 0) {
        lame_close(gf);
        throw std::runtime_error("lame init");
    }
    const int frames = static_cast<int>(samples.size()) / channels;
    // Sized from the frame count with room to spare, e.g. 44100 frames give 55125 + 14400 = 69525
    // bytes; the flush writes into whatever the encode left.
    Bytes out(static_cast<size_t>(1.25 * frames + 7200 * 2));
    // Mono passes the same samples as both left and right input.
    int n = channels == 1 ? lame_encode_buffer(gf, samples.data(), samples.data(), frames, out.data(),
                                               static_cast<int>(out.size()))
                          : lame_encode_buffer_interleaved(gf, const_cast<short*>(samples.data()), frames, out.data(),
                                                           static_cast<int>(out.size()));
    if (n < 0) throw std::runtime_error("lame encode");
    const int tail = lame_encode_flush(gf, out.data() + n, static_cast<int>(out.size()) - n);
    lame_close(gf);
    if (tail < 0) throw std::runtime_error("lame flush");
    out.resize(static_cast<size_t>(n + tail));
    return out;
}

}  // namespace soundassets
