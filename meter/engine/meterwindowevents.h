#pragma once

#include "meter/engine/meterlistener.h"
#include "platform/appwindow.h"

namespace meter {

class Meter;

// The meter's side of its window: each event of the window reaches the meter's
// handler of it, and a system command the meter leaves alone gets what a window
// system does with it by default. Registered as the meter's listener (as the
// program does), it repaints the readout when what it paints may have moved.
class MeterWindowEvents final : public platform::WindowEvents, public MeterListener {
public:
    explicit MeterWindowEvents(Meter& meter) : meter_(meter) {}

    void paint(platform::PaintCanvas& canvas) override;
    // The meter answers by opening its main display, and the window stays as it is.
    void requestOpen() override;
    void initMenu() override;
    // Left to the default handling: Close closes (as WM_CLOSE does), Restore and
    // Maximize ask to open, Move lets the user move the window; the rest do nothing.
    void systemCommand(unsigned command) override;

    // The readout is repainted at every tick of the clock, connected or not (a
    // repaint shows what changed without an event of its own, such as the present
    // counter a LOGON starts again), when the counters move and after a refresh;
    // in title display mode the counters are in the title and nothing is repainted.
    // A change of connection waits for the next tick, as it always has.
    void countersChanged(const UsageCounters& counters) override;
    void refreshRequested() override;
    void clockTicked(platform::CalendarTime now) override;

private:
    void repaintReadout();

    Meter& meter_;
};

}  // namespace meter
