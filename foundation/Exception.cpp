#include "foundation/Exception.h"

namespace morvek {

// Not inlined, so that the return address is the raising code's.
__attribute__((noinline)) Exception::Exception(const std::string& message)
    : std::runtime_error(message), message_(message), address_(__builtin_return_address(0)) {}

EListError::EListError(int64_t index) : Exception("List index out of bounds (" + std::to_string(index) + ")") {}

}  // namespace morvek
