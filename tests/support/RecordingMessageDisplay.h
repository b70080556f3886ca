#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "net/ProcessCtrl.h"

namespace morvek::test {

// Stands in for the modal boxes while it lives: records every box and answers with Answer (OK by
// default; a timed confirmation with its default when AnswerTimedWithDefault). During runs inside
// each box, where the real one would run its nested loop.
class RecordingMessageDisplay final : public IMessageDisplay {
public:
    struct Box {
        std::string Kind;  // "message", "confirm", "timed message", "timed confirm"
        std::string Text;
        std::string Caption;
        uint32_t Ms = 0;
        bool DefaultOk = false;
    };

    RecordingMessageDisplay() : previous_(SetMessageDisplay(this)) {}
    ~RecordingMessageDisplay() override { SetMessageDisplay(previous_); }
    RecordingMessageDisplay(const RecordingMessageDisplay&) = delete;
    RecordingMessageDisplay& operator=(const RecordingMessageDisplay&) = delete;

    std::vector<Box> Boxes;
    bool Answer = true;
    bool AnswerTimedWithDefault = false;
    std::function<void()> During;

    // The texts shown, in order.
    std::vector<std::string> Texts() const {
        std::vector<std::string> texts;
        for (const Box& box : Boxes) texts.push_back(box.Text);
        return texts;
    }

    void ShowMessage(const std::string& text, const std::string& caption) override { Show({"message", text, caption}); }
    bool Confirm(const std::string& text, const std::string& caption) override {
        Show({"confirm", text, caption});
        return Answer;
    }
    void ShowTimedMessage(const std::string& text, uint32_t ms) override { Show({"timed message", text, "", ms}); }
    bool ShowTimedConfirm(const std::string& text, uint32_t ms, bool defaultOk) override {
        Show({"timed confirm", text, "", ms, defaultOk});
        return AnswerTimedWithDefault ? defaultOk : Answer;
    }

private:
    void Show(Box box) {
        Boxes.push_back(std::move(box));
        if (During) During();
    }

    IMessageDisplay* previous_;
};

}  // namespace morvek::test
