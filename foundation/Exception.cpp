#include "foundation/Exception.h"

namespace morvek {

Exception::Exception(const std::string& message) : std::runtime_error(message), message_(message) {}

}  // namespace morvek
