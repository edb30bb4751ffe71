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
}  // namespace

int ScriptedMessageBoxes::show(bool owned, std::string_view text, std::string_view caption,
                               unsigned style) {
    int answer = firstButton(style);
    if (!answers_.empty()) {
        answer = answers_.front();
        answers_.pop_front();
    }
    shown_.push_back({owned, std::string(text), std::string(caption), style, answer, {}});
    return answer;
}

int ScriptedMessageBoxes::showOwnedBy(DialogWindow& owner, std::string_view text,
                                      std::string_view caption, unsigned style) {
    const int answer = show(true, text, caption, style);
    shown_.back().ownerDialog = owner.dialogTemplate().name;
    return answer;
}

}  // namespace platform
