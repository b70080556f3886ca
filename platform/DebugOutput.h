#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace morvek::platform {

// The debugger output: one call is one line, its bytes unchanged. Callable from any thread.
void DebugOutput(std::string_view text);

// Receives every line; the default writes the text and "\n" to stderr in one write.
using DebugOutputSink = std::function<void(std::string_view)>;
// Replaces the sink (an empty one restores the default) and returns the previous one.
DebugOutputSink SetDebugOutputSink(DebugOutputSink sink);

// Collects the lines written while it lives, then puts the previous sink back.
class ScopedDebugOutputCapture {
public:
    ScopedDebugOutputCapture();
    ~ScopedDebugOutputCapture();
    ScopedDebugOutputCapture(const ScopedDebugOutputCapture&) = delete;
    ScopedDebugOutputCapture& operator=(const ScopedDebugOutputCapture&) = delete;

    std::vector<std::string> Lines() const;

private:
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
    DebugOutputSink previous_;
};

}  // namespace morvek::platform
