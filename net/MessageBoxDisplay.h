#pragma once

#include <cstdint>
#include <string>

#include "net/ProcessCtrl.h"

namespace morvek {

// The process controllers' default display: the sprite message boxes. Texts reach it plain (server
// texts among them) and are escaped before they become the box's markup; the box keeps its own
// caption.
class TMessageBoxDisplay final : public IMessageDisplay {
public:
    void ShowMessage(const std::string& text, const std::string& caption) override;
    bool Confirm(const std::string& text, const std::string& caption) override;
    void ShowTimedMessage(const std::string& text, uint32_t ms) override;
    bool ShowTimedConfirm(const std::string& text, uint32_t ms, bool defaultOk) override;
};

// Start-up (main thread): the message boxes become the default display; returns that display.
IMessageDisplay& InstallMessageBoxDisplay();

}  // namespace morvek
