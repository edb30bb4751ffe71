#pragma once

#include <string>
#include <string_view>

namespace platform {

class DialogWindow;

enum MessageBoxStyle : unsigned {
    MB_OK = 0x0000,
    MB_OKCANCEL = 0x0001,
    MB_ABORTRETRYIGNORE = 0x0002,
    MB_YESNOCANCEL = 0x0003,
    MB_YESNO = 0x0004,
    MB_RETRYCANCEL = 0x0005,
    MB_ICONHAND = 0x0010,
    MB_ICONQUESTION = 0x0020,
    MB_ICONEXCLAMATION = 0x0030,
    MB_ICONASTERISK = 0x0040,
    MB_DEFBUTTON2 = 0x0100,
    MB_TASKMODAL = 0x2000,  // no owner, but every window of the program waits for it
};

enum MessageBoxResult : int {
    IDOK_BOX = 1,
    IDCANCEL_BOX = 2,
    IDABORT = 3,
    IDRETRY = 4,
    IDIGNORE = 5,
    IDYES = 6,
    IDNO = 7,
};

// Message boxes and the beep. `owned` says whether the box belongs to the
// program's main window (true) or stands alone (false).
class MessageBoxes {
public:
    virtual ~MessageBoxes() = default;
    // Shows the box modally and returns the button pressed (MessageBoxResult).
    virtual int show(bool owned, std::string_view text, std::string_view caption,
                     unsigned style) = 0;
    // The same box owned by a running dialog: it stays on top of that dialog.
    virtual int showOwnedBy(DialogWindow& owner, std::string_view text, std::string_view caption,
                            unsigned style) = 0;
    virtual void beep() = 0;
    // Ends every box now showing, innermost first, as the answer that changes
    // least (Cancel, No or Abort where the box has one, else its first button);
    // each show() returns that answer. For a close that cannot wait for the user.
    virtual void dismissAll() {}
};

}  // namespace platform
