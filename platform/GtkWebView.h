#pragma once

#include <string>

#include "platform/WebView.h"

namespace morvek::platform {

// True when the build found the embedded engine's libraries.
bool GtkWebBuiltIn();

// The embedded engine: one browser thread owns the toolkit and every engine call; requests reach it
// through its main context and events come back as messages to each view's hidden window on the
// loop that made the view. Pages are drawn in off-screen toolkit windows on the X display; without
// a display, or without the engine in the build, it is never available.
IWebRuntime& GtkWebRuntime();

// How long the first page waits for the engine to come up before the engine counts as missing for
// the process (20 s). The engine's own tests wait longer: a loaded machine starts its processes
// slowly, and only an engine that never comes up should fail them.
void SetGtkWebStartSeconds(int seconds);

// How long the engine's processes stay after the last page has gone (30 s): a page opened again
// soon after finds them running.
void SetGtkWebLingerSeconds(int seconds);

// The program that checks, before the engine's first start, that the page process's sandbox can
// start on this machine (bubblewrap); tests put one there that cannot.
void SetGtkWebSandboxProgram(const std::string& path);

}  // namespace morvek::platform
