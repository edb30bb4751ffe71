#pragma once

#include <functional>
#include <string_view>

#include "platform/dialog.h"
#include "platform/dialogrules.h"

namespace testsupport {

// A user at an open dialog, acting the same way on every dialog face.
class DialogUser {
public:
    virtual ~DialogUser() = default;
    // The dialog as its behaviour and the engine see it.
    virtual platform::DialogWindow& window() = 0;
    virtual bool isOpen() const = 0;

    virtual void click(int id) = 0;
    virtual void lineUp(int id) = 0;
    virtual void lineDown(int id) = 0;
    // Replaces an edit's text by typing `text` into it.
    virtual void type(int id, std::string_view text) = 0;
    // Types `text` at an edit's caret, over its selection.
    virtual void insert(int id, std::string_view text) = 0;
    // Selects a line of a list box or drop-down list.
    virtual void choose(int id, int index) = 0;
    virtual void doubleClick(int id, int index) = 0;
    // Enter and Escape, with the focus where DialogWindow::setFocus put it.
    virtual void pressEnter() = 0;
    virtual void pressEscape() = 0;
    // Up or Down typed into the control, which is given the focus first.
    virtual void pressKey(int id, platform::StepKey key) = 0;
    // The window's close button.
    virtual void close() = 0;
    // Opens the menu bar and chooses the item, when it is available then.
    virtual void chooseMenuItem(int id) = 0;
};

using WhileOpen = std::function<void(DialogUser&)>;

}  // namespace testsupport
