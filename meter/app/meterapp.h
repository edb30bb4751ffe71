#pragma once

#include <memory>

namespace platform {
class QtAppWindow;
}

namespace meter {

class Meter;

// The meter on the real platform faces: Qt widgets, termios ports, X11 windows,
// Qt's host lookup. Needs a QApplication; tests run it in-process.
class MeterProgram {
public:
    MeterProgram();
    ~MeterProgram();
    MeterProgram(const MeterProgram&) = delete;
    MeterProgram& operator=(const MeterProgram&) = delete;

    // Creates the window (the whole start-up sequence) and shows the readout.
    void Start();
    Meter& meter();
    platform::QtAppWindow& window();

private:
    // Shows the history window (made when first asked for), from the tray's menu
    // or the readout's.
    void openHistory();

    struct Faces;
    std::unique_ptr<Faces> faces_;
};

// The `kronodex` program: a `quit` word signals the running meter and ends; a
// second start ends at once; otherwise the meter runs until it is closed.
// Returns the program's exit status.
int RunMeter(int argc, char** argv);

// True when the command line is the QUIT word, in any letter case.
bool IsQuitCommand(int argc, char** argv);

// Sends the end-of-session request to the meter recorded in Special/hwnd, when
// that is a running `kronodex` of this user. Returns whether one was signalled.
bool QuitRunningMeter();

}  // namespace meter
