// Every test of this binary leaves the process-wide state of the layers it uses as it found it.
#include "tests/support/PlatformState.h"

static const bool kWatched = morvek::test::WatchProcessState(morvek::test::PlatformStateChecks());
