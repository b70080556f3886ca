// make-test-sounds DIR: a one-second 440 Hz tone as tone.wav, tone.ogg and tone.mp3, and a
// two-note tune.mid, for the player's smoke tests.
#include <cmath>
#include <cstdio>

#include "tools/soundassets/SoundAssets.h"

using namespace soundassets;

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make-test-sounds DIR\n");
        return 1;
    }
    const std::string dir = argv[1];
    const Planar tone = Sine(2, 44100, 440, 0.5, 44100);
    std::vector<int16_t> pcm;
    for (size_t i = 0; i < tone[0].size(); ++i)
        for (int c = 0; c < 2; ++c) pcm.push_back(static_cast<int16_t>(std::lrint(tone[c][i] * 32767)));
    try {
        WriteFile(dir + "/tone.wav", MakeWav(PcmSpec(2, 44100, 16), Pcm16(pcm)));
        WriteFile(dir + "/tone.ogg", MakeOgg(44100, {tone}));
        WriteFile(dir + "/tone.mp3", MakeMp3(2, pcm));
        WriteFile(dir + "/tune.mid", MakeTune(2));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make-test-sounds: %s\n", e.what());
        return 1;
    }
    return 0;
}
