#pragma once

#include <deque>
#include <string>
#include <vector>

#include "platform/messagebox.h"

namespace platform {

// Message boxes for tests: each box takes the next queued answer (or the first
// button of its style when the queue is empty) and is recorded.
class ScriptedMessageBoxes final : public MessageBoxes {
public:
    struct Shown {
        bool owned;
        std::string text;
        std::string caption;
        unsigned style;
        int answer;
        std::string ownerDialog;  // the owning dialog's template name, "" for none
    };

    void queueAnswer(int answer) { answers_.push_back(answer); }
    int show(bool owned, std::string_view text, std::string_view caption, unsigned style) override;
    int showOwnedBy(DialogWindow& owner, std::string_view text, std::string_view caption,
                    unsigned style) override;
    void beep() override { ++beeps_; }

    const std::vector<Shown>& shown() const { return shown_; }
    int beeps() const { return beeps_; }
    void clear() { shown_.clear(); }

private:
    std::deque<int> answers_;
    std::vector<Shown> shown_;
    int beeps_ = 0;
};

}  // namespace platform
