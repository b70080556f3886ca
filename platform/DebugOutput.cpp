#include "platform/DebugOutput.h"

#include <unistd.h>

#include <memory>

namespace morvek::platform {
namespace {

void WriteToStderr(std::string_view text) {
    std::string line(text);
    line += '\n';
    // One write keeps lines of different threads apart; a short write to stderr is not retried.
    [[maybe_unused]] ssize_t written = ::write(STDERR_FILENO, line.data(), line.size());
}

std::mutex sinkMutex;
std::shared_ptr<const DebugOutputSink> currentSink;

}  // namespace

void DebugOutput(std::string_view text) {
    std::shared_ptr<const DebugOutputSink> sink;
    {
        std::lock_guard lock(sinkMutex);
        sink = currentSink;
    }
    // Called outside the lock, so a sink may itself write debug output or be replaced meanwhile.
    if (sink)
        (*sink)(text);
    else
        WriteToStderr(text);
}

DebugOutputSink SetDebugOutputSink(DebugOutputSink sink) {
    auto next = sink ? std::make_shared<const DebugOutputSink>(std::move(sink)) : nullptr;
    std::lock_guard lock(sinkMutex);
    DebugOutputSink previous = currentSink ? *currentSink : DebugOutputSink();
    currentSink = std::move(next);
    return previous;
}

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
