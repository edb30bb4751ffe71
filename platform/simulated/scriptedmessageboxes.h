#pragma once

#include <deque>
#include <functional>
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
        bool dismissed = false;   // ended by dismissAll() rather than answered
    };

    void queueAnswer(int answer) { answers_.push_back(answer); }
    // Runs while each box shows, before it takes its answer: what happens while
    // the user reads it (a signal arriving, time passing).
    void setWhileShown(std::function<void(const std::string& caption)> action) {
        whileShown_ = std::move(action);
    }
    int show(bool owned, std::string_view text, std::string_view caption, unsigned style) override;
    int showOwnedBy(DialogWindow& owner, std::string_view text, std::string_view caption,
                    unsigned style) override;
    void beep() override { ++beeps_; }
    void dismissAll() override;

    const std::vector<Shown>& shown() const { return shown_; }
    int beeps() const { return beeps_; }
    void clear() { shown_.clear(); }

private:
    std::deque<int> answers_;
    std::function<void(const std::string&)> whileShown_;
    int showing_ = 0;         // boxes now inside show()
    int dismissedBelow_ = 0;  // how many of them dismissAll() ended
    std::vector<Shown> shown_;
    int beeps_ = 0;
};

}  // namespace platform
