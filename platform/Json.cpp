/*
 * Looks up one value in JSON text by a "/"-separated path of object member names, parsing with
 * nlohmann::json without exceptions.
 */
#include "platform/Json.h"

#include <algorithm>
#include <nlohmann/json.hpp>

namespace morvek::platform::Json {

bool GetPath(std::string_view text, std::string_view path, std::string& value) {
    if (path.empty() || text.size() > kMaxTextBytes) return false;
    nlohmann::json document = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (document.is_discarded()) return false;
    const nlohmann::json* node = &document;
    size_t start = 0;
    // start <= size lets a step run after the final '/': "a/b" looks up "a" then "b", and "a/"
    // looks up "a" then the member named by the empty text.
    while (start <= path.size()) {
        const size_t end = std::min(path.find('/', start), path.size());
        const std::string step(path.substr(start, end - start));
        if (!node->is_object()) return false;
        const auto member = node->find(step);
        if (member == node->end()) return false;
        node = &*member;
        start = end + 1;
    }
    // value is written only here, so every failure leaves it as it was.
    if (node->is_string()) {
        value = node->get<std::string>();
    } else {
        // The parser accepted only valid UTF-8, so dumping cannot throw.
        value = node->dump();
    }
    return true;
}

}  // namespace morvek::platform::Json
