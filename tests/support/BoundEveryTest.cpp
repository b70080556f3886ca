// Linked into the test binaries that check no process-wide state (those on a real X server or the
// real web engine): a test still running after the bound ends the binary with its name, so a
// wait that nothing ends cannot hang a whole run silently.
#include "tests/support/ProcessState.h"

static const bool kBounded = morvek::test::BoundEveryTest();
