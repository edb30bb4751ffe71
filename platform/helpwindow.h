#pragma once

namespace platform {

// The program's help: a window of its own showing the help pages shipped with
// the program. Only one help window exists; showing it again raises it.
class HelpWindow {
public:
    virtual ~HelpWindow() = default;
    // Opens the help at its contents page (or goes back there and raises it).
    virtual void showContents() = 0;
    // Closes the help window; nothing happens when it is not open.
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
};

}  // namespace platform
