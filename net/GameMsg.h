#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace morvek {

// One received message on its way through the dispatcher.
struct TGameMsg {
    std::string Name;                 // with its brackets
    std::vector<std::string> Params;  // the fields, index 0 first
    uint32_t Tick = 0;                // the tick count when it was queued
};

// Takes the text up to the first CR off the text (all of it when there is none).
void SplitFirstField(std::string& text, std::string& field);

// The name is the first "[" through the first "]" when the "[" comes first, else empty. The fields
// are the CR-separated parts after the first "]" (the whole text without one); a final CR gives one
// more empty field. Any text parses.
void ParseGameMessageText(const std::string& text, std::string& name, std::vector<std::string>& params);
void ParseGameMessage(const std::string& text, TGameMsg& message);

}  // namespace morvek
