#pragma once

#include <memory>
#include <string>

namespace platform {
class QtAppWindow;
}

namespace meter {

class Meter;

// The meter on the real platform faces: Qt widgets, termios ports, X11 windows,
// Qt's host lookup. Needs a QApplication; tests run it in-process.
class MeterProgram {
public:
    // `sessionLog` is the session log the meter writes and every window reads.
    explicit MeterProgram(std::string sessionLog);
    ~MeterProgram();
    MeterProgram(const MeterProgram&) = delete;
    MeterProgram& operator=(const MeterProgram&) = delete;

    // Creates the window (the whole start-up sequence) and shows the readout.
    void Start();
    Meter& meter();
    // Closes the meter without asking, as the end of the desktop session does.
    void EndSession();
    platform::QtAppWindow& window();

private:
    // Shows the history window (made when first asked for), from the tray's menu
    // or the readout's.
    void openHistory();

    struct Faces;
    std::unique_ptr<Faces> faces_;
};

// The `kronodex` program: `quit` asks the running meter to save and end; `report`
// and `history` read; `--help` and `--version` print; a bad command line is
// refused with status 2 before anything starts; a second start ends at once;
// otherwise the meter runs until it is closed. Returns the program's exit status.
int RunMeter(int argc, char** argv);

// Asks the meter that holds this user's instance lock to end (SIGTERM, after
// checking that it is a `kronodex` of this user with the lock open) and waits for
// it to end. Returns the exit status of `kronodex quit`: 0 when it ended, 1 (said
// on standard error) when no meter runs, or it could not be asked, or it did not
// end in time.
int QuitRunningMeter();

}  // namespace meter
