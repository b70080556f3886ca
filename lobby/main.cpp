#include <algorithm>
#include <cstdio>
#include <exception>
#include <utility>
#include <vector>

#include "lobby/SmokeLine.h"

namespace morvek::smoke {
namespace {

std::vector<std::pair<int, LineFunction>>& Lines() {
    static std::vector<std::pair<int, LineFunction>> lines;
    return lines;
}

}  // namespace

Registrar::Registrar(int order, LineFunction line) { Lines().emplace_back(order, line); }

}  // namespace morvek::smoke

int main() {
    auto lines = morvek::smoke::Lines();
    std::stable_sort(lines.begin(), lines.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::puts("Morvek client (not playable yet). Built so far:");
    int status = 0;
    for (const auto& [order, line] : lines) {
        try {
            std::printf("- %s\n", line().c_str());
        } catch (const std::exception& e) {
            std::printf("- (failed: %s)\n", e.what());
            status = 1;
        }
    }
    return status;
}
