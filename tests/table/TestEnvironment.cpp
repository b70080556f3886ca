// What every test of this binary runs under.
#include <cstdlib>

// No test opens a real sound card: SDL's audio is its dummy driver, set before any test runs.
static const bool kDummyAudio = [] { return setenv("SDL_AUDIODRIVER", "dummy", 1) == 0; }();
