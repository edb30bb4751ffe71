#pragma once

#include "platform/appwindow.h"

namespace meter {

class Meter;

// The meter's side of its window: each event of the window reaches the meter's
// handler of it, and a system command the meter leaves alone gets what a window
// system does with it by default. (The readout is repainted by the model's
// announcements: see MeterModel.)
class MeterWindowEvents final : public platform::WindowEvents {
public:
    explicit MeterWindowEvents(Meter& meter) : meter_(meter) {}

    void paint(platform::PaintCanvas& canvas) override;
    // The meter answers by opening its main display, and the window stays as it is.
    void requestOpen() override;
    void initMenu() override;
    // Left to the default handling: Close closes (as WM_CLOSE does), Restore and
    // Maximize ask to open, Move lets the user move the window; the rest do nothing.
    void systemCommand(unsigned command) override;

private:
    Meter& meter_;
};

}  // namespace meter
