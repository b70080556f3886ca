#include "lobby/PrintedBoxes.h"

#include <iostream>

#include "platform/CodePage.h"

namespace morvek {

TPrintedBoxes::TPrintedBoxes(TAnswer answer, std::ostream& out) : answer_(answer), out_(out) {}

void TPrintedBoxes::ShowMessage(const std::string& text, const std::string&) { Print(text); }

bool TPrintedBoxes::Confirm(const std::string& text, const std::string&) {
    Print(text);
    return answer_ == TAnswer::Ok;
}

void TPrintedBoxes::ShowTimedMessage(const std::string& text, uint32_t) { Print(text); }

bool TPrintedBoxes::ShowTimedConfirm(const std::string& text, uint32_t, bool defaultOk) {
    Print(text);
    return answer_ == TAnswer::Ok || defaultOk;
}

void TPrintedBoxes::Print(const std::string& text) {
    // The text is the program's GBK; a byte that does not convert shows as U+FFFD.
    out_ << "  (box: " << platform::GbkToUtf8(text) << ")" << std::endl;
}

TScopedPrintedBoxes::TScopedPrintedBoxes(bool on) : boxes_(TPrintedBoxes::TAnswer::NoChange, std::cout) {
    if (!on) return;
    IMessageDisplay* const previous = SetMessageDisplay(&boxes_);
    // A display the caller installed keeps answering.
    if (previous != nullptr)
        SetMessageDisplay(previous);
    else
        installed_ = true;
}

TScopedPrintedBoxes::~TScopedPrintedBoxes() {
    if (installed_) SetMessageDisplay(nullptr);
}

}  // namespace morvek
