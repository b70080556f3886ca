/*
 * Produces the full check list for binaries linking the platform layer, with the process-wide
 * checks first and the platform's globals after them. Handlers, sinks and the web runtime are read
 * by swapping in an empty value and restoring the returned one, so running a check before and
 * after a test alters nothing.
 */
#pragma once

// The platform layer's globals for the process-state checks of tests/support/ProcessState.h.
#include <string>
#include <utility>
#include <vector>

#include "platform/DebugOutput.h"
#include "platform/Input.h"
#include "platform/MessageLoop.h"
#include "platform/Paths.h"
#include "platform/ProgramArguments.h"
#include "platform/WebView.h"
#include "platform/Window.h"
#include "tests/support/ProcessState.h"

namespace morvek::test {

// The platform layer's process-wide state, for every binary that links it.
inline std::vector<StateCheck> PlatformStateChecks() {
    // The operator+ from ProcessState.h appends, so the working folder, environment and signal
    // checks run first.
    return ProcessStateChecks() +
           std::vector<StateCheck>{
               {"the program folder", [] { return platform::Paths::ProgramFolder(); }},
               {"the program arguments",
                [] {
                    std::string text;
                    // Each argument ends in a newline, so one argument "a b" and the two arguments
                    // "a" and "b" give different texts.
                    for (const std::string& argument : platform::ProgramArguments()) text += argument + "\n";
                    return text;
                }},
               {"the current message loop (MessageLoop::Current)",
                [] { return std::string(platform::MessageLoop::Current() != nullptr ? "a loop" : "none"); }},
               {"the application exception handler",
                [] {
                    // There is no getter, so this swaps and restores. The moved-back handler is
                    // the same one, which keeps its state.
                    platform::ApplicationExceptionHandler handler = platform::SetApplicationExceptionHandler({});
                    const bool installed = static_cast<bool>(handler);
                    platform::SetApplicationExceptionHandler(std::move(handler));
                    return std::string(installed ? "installed" : "the default");
                }},
               {"the debug output sink",
                [] {
                    platform::DebugOutputSink sink = platform::SetDebugOutputSink({});
                    const bool installed = static_cast<bool>(sink);
                    platform::SetDebugOutputSink(std::move(sink));
                    return std::string(installed ? "installed" : "the default");
                }},
               {"the application shortcut handler",
                [] { return std::string(platform::GetApplicationShortCutHandler() ? "installed" : "none"); }},
               {"the window backend and the null display's size",
                [] {
                    // For SDL only the backend's name is compared. With the null backend its
                    // display size is part of the text, so a test that resizes the display and
                    // leaves it that way fails.
                    if (platform::CurrentWindowBackend() != platform::WindowBackend::Null) return std::string("SDL");
                    const platform::DisplayExtent size = platform::DisplaySize();
                    return "null " + std::to_string(size.Width) + " x " + std::to_string(size.Height);
                }},
               {"the web runtime (SetWebRuntime)",
                [] {
                    // A null result means no runtime had been set, and setting it back to null
                    // keeps the built-in one.
                    platform::IWebRuntime* runtime = platform::SetWebRuntime(nullptr);
                    platform::SetWebRuntime(runtime);
                    return std::string(runtime != nullptr ? "installed" : "the built-in one");
                }},
           };
}

}  // namespace morvek::test
