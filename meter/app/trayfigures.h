#pragma once

#include "meter/engine/meterlistener.h"

namespace platform {
class QtAppWindow;
}

namespace meter {

class MeterModel;

// The tray tooltip's figures under the title, written as the engine tells of
// them: the present session while one runs ("Not Active" otherwise) and the
// balance, or the time beyond it in debit. Registered for the whole run.
class TrayFigures final : public MeterListener {
public:
    TrayFigures(const MeterModel& meter, platform::QtAppWindow& window)
        : meter_(meter), window_(window) {}

    // Writes the figures of the meter as it is now (after start-up, before the
    // first event).
    void show();

    void countersChanged(const UsageCounters& counters) override;
    void connectionChanged(ConnectionShown state) override;
    void refreshRequested() override;
    // The tick writes them again, as the readout's repaint did: a LOGON starts the
    // present counter again without an event of its own.
    void clockTicked(platform::CalendarTime now) override;

private:
    void write(const UsageCounters& counters);

    const MeterModel& meter_;
    platform::QtAppWindow& window_;
};

}  // namespace meter
