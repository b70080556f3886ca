#include "net/GameMsg.h"

#include <algorithm>
#include <string_view>

#include "net/GameMsgConst.h"

namespace morvek {

void SplitFirstField(std::string& text, std::string& field) {
    const size_t separator = text.find(kFieldSeparator);
    if (separator == std::string::npos) {
        field = std::move(text);
        text.clear();
        return;
    }
    field = text.substr(0, separator);
    text.erase(0, separator + 1);
}

void ParseGameMessageText(const std::string& text, std::string& name, std::vector<std::string>& params) {
    const size_t open = text.find('[');
    const size_t close = text.find(']');
    if (open != std::string::npos && close != std::string::npos && open < close)
        name.assign(text, open, close - open + 1);
    else
        name.clear();
    // The fields are the pieces of the rest split at every CR (a final CR gives a last empty one),
    // taken straight out of the text: every received message passes here.
    const std::string_view rest =
        close == std::string::npos ? std::string_view(text) : std::string_view(text).substr(close + 1);
    params.clear();
    if (rest.empty()) return;
    const char separator = kFieldSeparator[0];
    params.reserve(static_cast<size_t>(std::count(rest.begin(), rest.end(), separator)) + 1);
    size_t start = 0;
    for (;;) {
        const size_t end = rest.find(separator, start);
        if (end == std::string_view::npos) {
            params.emplace_back(rest.substr(start));
            return;
        }
        params.emplace_back(rest.substr(start, end - start));
        start = end + 1;
    }
}

void ParseGameMessage(const std::string& text, TGameMsg& message) {
    ParseGameMessageText(text, message.Name, message.Params);
}

}  // namespace morvek
