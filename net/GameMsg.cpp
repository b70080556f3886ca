#include "net/GameMsg.h"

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
    name = open != std::string::npos && close != std::string::npos && open < close ? text.substr(open, close - open + 1)
                                                                                   : std::string();
    std::string rest = close == std::string::npos ? text : text.substr(close + 1);
    params.clear();
    while (!rest.empty()) {
        std::string field;
        SplitFirstField(rest, field);
        params.push_back(std::move(field));
    }
    if (!text.empty() && text.back() == kFieldSeparator[0]) params.emplace_back();
}

void ParseGameMessage(const std::string& text, TGameMsg& message) {
    message.Name.clear();
    std::vector<std::string> params;
    ParseGameMessageText(text, message.Name, params);
    message.Params = std::move(params);
}

}  // namespace morvek
