/*
 * Answers message boxes without a user: show() runs the test's hook, then settles the answer and
 * records it. The hook may open another box, so a count of the boxes inside show() gives each one
 * its level.
 */
#include "platform/simulated/scriptedmessageboxes.h"

#include "platform/dialog.h"

namespace platform {

namespace {
int firstButton(unsigned style) {
    switch (style & 0x0F) {
        case MB_ABORTRETRYIGNORE:
            return IDABORT;
        case MB_YESNOCANCEL:
        case MB_YESNO:
            return IDYES;
        case MB_RETRYCANCEL:
            return IDRETRY;
        default:
            return IDOK_BOX;
    }
}
int leastChange(unsigned style) {
    switch (style & 0x0F) {
        case MB_OKCANCEL:
        case MB_YESNOCANCEL:
        case MB_RETRYCANCEL:
            return IDCANCEL_BOX;
        case MB_YESNO:
            return IDNO;
        case MB_ABORTRETRYIGNORE:
            return IDABORT;
        default:
            return IDOK_BOX;
    }
}
}  // namespace

int ScriptedMessageBoxes::show(bool owned, std::string_view text, std::string_view caption,
                               unsigned style) {
    const int level = ++showing_;
    if (whileShown_) {
        whileShown_(std::string(caption));
    }
    --showing_;
    // With two nested boxes dismissAll() sets the mark to 2. The inner box is dismissed and lowers
    // it to 1, which still catches the outer box but not a new one opened at level 2. A dismissed
    // box leaves the queued answers for later boxes.
    const bool dismissed = dismissedBelow_ >= level;
    if (dismissed) {
        dismissedBelow_ = level - 1;
    }
    int answer = dismissed ? leastChange(style) : firstButton(style);
    if (!dismissed && !answers_.empty()) {
        answer = answers_.front();
        answers_.pop_front();
    }
    shown_.push_back(
        {owned, std::string(text), std::string(caption), style, answer, {}, dismissed});
    return answer;
}

int ScriptedMessageBoxes::showOwnedBy(DialogWindow& owner, std::string_view text,
                                      std::string_view caption, unsigned style) {
    const int answer = show(true, text, caption, style);
    // Nested boxes were recorded before show() appended this one, so the last record is this
    // box's.
    shown_.back().ownerDialog = owner.dialogTemplate().name;
    return answer;
}

void ScriptedMessageBoxes::dismissAll() {
    dismissedBelow_ = showing_;
}

}  // namespace platform
