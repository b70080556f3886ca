/*
 * Sends each debug line to the installed sink, or to stderr when none is set.
 * ScopedDebugOutputCapture installs a sink that appends lines to its own list under a mutex, and
 * puts the sink it replaced back when destroyed.
 */
#include "platform/DebugOutput.h"

#include <unistd.h>

#include "platform/Replaceable.h"

namespace morvek::platform {
namespace {

void WriteToStderr(std::string_view text) {
    std::string line(text);
    line += '\n';
    // One write keeps lines of different threads apart; a short write to stderr is not retried.
    [[maybe_unused]] ssize_t written = ::write(STDERR_FILENO, line.data(), line.size());
}

Replaceable<DebugOutputSink> currentSink;

}  // namespace

void DebugOutput(std::string_view text) {
    if (const auto sink = currentSink.Get())
        (*sink)(text);
    else
        WriteToStderr(text);
}

DebugOutputSink SetDebugOutputSink(DebugOutputSink sink) { return currentSink.Set(std::move(sink)); }

// The sink captures this, so captures must end in the reverse order of their creation; otherwise a
// later destructor reinstalls a sink that points at a destroyed capture.
ScopedDebugOutputCapture::ScopedDebugOutputCapture()
    : previous_(SetDebugOutputSink([this](std::string_view text) {
          std::lock_guard lock(mutex_);
          lines_.emplace_back(text);
      })) {}

ScopedDebugOutputCapture::~ScopedDebugOutputCapture() { SetDebugOutputSink(std::move(previous_)); }

std::vector<std::string> ScopedDebugOutputCapture::Lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
}

}  // namespace morvek::platform
