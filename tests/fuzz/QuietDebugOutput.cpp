// Linked into every target that runs client code: the readers trace what they refuse on the debug
// output, which at thousands of inputs a second would only slow the run down.

#include <string_view>

#include "platform/DebugOutput.h"

namespace {

const bool quiet = [] {
    morvek::platform::SetDebugOutputSink([](std::string_view) {});
    return true;
}();

}  // namespace
