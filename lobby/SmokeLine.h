#pragma once

#include <string>

// Until the client is playable, the program prints one line per capability, each worked by the
// real code. Every capability registers its line from a file of its own in lobby/smoke/.
namespace morvek::smoke {

using LineFunction = std::string (*)();

struct Registrar {
    Registrar(int order, LineFunction line);
};

}  // namespace morvek::smoke

#define MORVEK_SMOKE_CONCAT2(a, b) a##b
#define MORVEK_SMOKE_CONCAT(a, b) MORVEK_SMOKE_CONCAT2(a, b)
// MORVEK_SMOKE_LINE(order, function): lines print in ascending order.
#define MORVEK_SMOKE_LINE(order, function) \
    static const ::morvek::smoke::Registrar MORVEK_SMOKE_CONCAT(smokeRegistrar, __LINE__)(order, function)
