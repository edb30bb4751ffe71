#pragma once

#include <cstdint>

namespace meter {

class MeterModel;

// Takes the main window off the top while a read-only dialog is open, and puts
// the user's choice back when it closes. Should the meter close meanwhile, the
// engine saves the choice as it was before the suspension.
class StayOnTopSuspension {
public:
    // Records topmostNow and StayOnTop; if either is set, clears both and takes
    // the topmost state from the main window.
    void Begin(MeterModel& meter);
    // Puts both recorded values back (the main window topmost again when it was);
    // does nothing a second time.
    void End(MeterModel& meter);

private:
    std::int16_t topmostNow_ = 0;
    std::int16_t stayOnTop_ = 0;
    bool suspended_ = false;
    bool holdsSavedChoice_ = false;
};

}  // namespace meter
