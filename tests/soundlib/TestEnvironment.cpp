// What every test of this binary runs under.
#include <cstdlib>

// No test opens a real sound card: SDL's audio is its dummy driver, set before any test runs.
static const bool kDummyAudio = [] { return setenv("SDL_AUDIODRIVER", "dummy", 1) == 0; }();

// libvorbisenc keeps a block of its setup when it encodes more than two channels (the 5.1 fixture);
// the leak is the encoder library's, not ours.
extern "C" const char* __lsan_default_suppressions() { return "leak:vorbis_encode_setup_init\n"; }

// Under ThreadSanitizer: FluidSynth loads SoundFonts through OpenMP, whose uninstrumented runtime
// shows up as false races.
extern "C" const char* __tsan_default_suppressions() { return "race:libgomp.so.1\n"; }
