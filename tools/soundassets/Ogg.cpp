/*
 * Encodes channel-major float samples as Ogg Vorbis at VBR quality 0.4, one logical stream per
 * part appended back to back, so several parts make a chained file; Sine builds such samples.
 * EncodeOne writes the three header packets, then feeds audio in 1024-frame slices and drains
 * blocks, packets and pages until the end-of-stream page is out.
 */
#include <vorbis/vorbisenc.h>

#include <cmath>
#include <cstring>
#include <stdexcept>

#include "tools/soundassets/SoundAssets.h"

namespace soundassets {

namespace {

void Append(Bytes& out, const ogg_page& page) {
    out.insert(out.end(), page.header, page.header + page.header_len);
    out.insert(out.end(), page.body, page.body + page.body_len);
}

void EncodeOne(Bytes& out, int sampleRate, const Planar& pcm, int serial) {
    const int channels = static_cast<int>(pcm.size());
    vorbis_info vi;
    vorbis_info_init(&vi);
    if (vorbis_encode_init_vbr(&vi, channels, sampleRate, 0.4f) != 0) throw std::runtime_error("vorbisenc init");
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    vorbis_dsp_state vd;
    vorbis_block vb;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    ogg_stream_init(&os, serial);
    ogg_packet header, comments, code;
    vorbis_analysis_headerout(&vd, &vc, &header, &comments, &code);
    ogg_stream_packetin(&os, &header);
    ogg_stream_packetin(&os, &comments);
    ogg_stream_packetin(&os, &code);
    ogg_page page;
    while (ogg_stream_flush(&os, &page) != 0) Append(out, page);

    const size_t frames = pcm.empty() ? 0 : pcm[0].size();
    size_t done = 0;
    bool eos = false;
    while (!eos) {
        const size_t n = std::min<size_t>(1024, frames - done);
        // Writing 0 frames tells the encoder the input is over; empty input reaches this on the
        // first pass.
        if (n == 0) {
            vorbis_analysis_wrote(&vd, 0);
        } else {
            float** buffer = vorbis_analysis_buffer(&vd, static_cast<int>(n));
            for (int c = 0; c < channels; ++c) std::memcpy(buffer[c], pcm[c].data() + done, n * sizeof(float));
            vorbis_analysis_wrote(&vd, static_cast<int>(n));
            done += n;
        }
        while (vorbis_analysis_blockout(&vd, &vb) == 1) {
            vorbis_analysis(&vb, nullptr);
            vorbis_bitrate_addblock(&vb);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&vd, &packet) == 1) {
                ogg_stream_packetin(&os, &packet);
                while (ogg_stream_pageout(&os, &page) != 0) {
                    Append(out, page);
                    // The loop ends only once the encoder emits the page marked end of stream.
                    if (ogg_page_eos(&page)) eos = true;
                }
            }
        }
    }
    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
}

}  // namespace

Bytes MakeOgg(int sampleRate, const std::vector<Planar>& parts) {
    Bytes out;
    // Each part gets its own serial number: 1000, 1001 and so on.
    int serial = 1000;
    for (const Planar& part : parts) EncodeOne(out, sampleRate, part, serial++);
    return out;
}

Planar Sine(int channels, int sampleRate, double hz, double amplitude, size_t frames) {
    Planar p(channels, std::vector<float>(frames));
    for (size_t i = 0; i < frames; ++i) {
        // Every channel gets the same value; e.g. 440 Hz at 44100 Hz puts sample 25 at a phase of
        // about 1.567 rad, near the peak, so with amplitude 0.5 it is about 0.5.
        const auto v = static_cast<float>(amplitude * std::sin(2 * M_PI * hz * static_cast<double>(i) / sampleRate));
        for (int c = 0; c < channels; ++c) p[c][i] = v;
    }
    return p;
}

}  // namespace soundassets
