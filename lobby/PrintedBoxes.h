#pragma once

// The boxes of a run without a screen to show them on: each is written to the standard output as a
// line "  (box: text)" in UTF-8, so that whoever runs the client headless reads what a player
// would have been told.

#include <cstdint>
#include <ostream>
#include <string>

#include "net/ProcessCtrl.h"

namespace morvek {

class TPrintedBoxes final : public IMessageDisplay {
public:
    // How a question is answered, nobody being there: OK, or what changes nothing (Cancel; a
    // timed question its default).
    enum class TAnswer { Ok, NoChange };

    explicit TPrintedBoxes(TAnswer answer, std::ostream& out);

    void ShowMessage(const std::string& text, const std::string& caption) override;
    bool Confirm(const std::string& text, const std::string& caption) override;
    void ShowTimedMessage(const std::string& text, uint32_t ms) override;
    bool ShowTimedConfirm(const std::string& text, uint32_t ms, bool defaultOk) override;

private:
    void Print(const std::string& text);

    TAnswer answer_;
    std::ostream& out_;
};

// For its life, when on and no display is installed, the boxes are printed to the standard output
// and their questions answered with what changes nothing: the program's run without a screen.
class TScopedPrintedBoxes {
public:
    explicit TScopedPrintedBoxes(bool on);
    ~TScopedPrintedBoxes();
    TScopedPrintedBoxes(const TScopedPrintedBoxes&) = delete;
    TScopedPrintedBoxes& operator=(const TScopedPrintedBoxes&) = delete;

private:
    TPrintedBoxes boxes_;
    bool installed_ = false;
};

}  // namespace morvek
