#pragma once

#include "platform/WebView.h"

namespace morvek::platform {

// True when the build found the embedded engine's libraries.
bool WpeBuiltIn();

// The embedded engine: one browser thread owns every engine call; requests reach it through its
// main context and events come back as messages to each view's hidden window on the loop that made
// the view. Without the engine in the build it is never available.
IWebRuntime& WpeWebRuntime();

// How long the first page waits for the engine to come up before the engine counts as missing for
// the process (20 s). The engine's own tests wait longer: a loaded machine starts its processes
// slowly, and only an engine that never comes up should fail them.
void SetWpeStartSeconds(int seconds);

}  // namespace morvek::platform
