/*
 * Composes the two lines under the tray's title and hands them to the window. Every event leads to
 * write(), with the counters the event brought or, where it brings none, the model's own.
 */
#include "meter/app/trayfigures.h"

#include <cstdlib>
#include <string>

#include "meter/engine/hmstime.h"
#include "meter/engine/metermodel.h"
#include "platform/widgets/qtappwindow.h"

namespace meter {

void TrayFigures::show() {
    write(meter_.counters());
}

void TrayFigures::countersChanged(const UsageCounters& counters) {
    write(counters);
}

void TrayFigures::connectionChanged(ConnectionShown) {
    write(meter_.counters());
}

void TrayFigures::refreshRequested() {
    write(meter_.counters());
}

void TrayFigures::clockTicked(platform::CalendarTime) {
    write(meter_.counters());
}

void TrayFigures::write(const UsageCounters& c) {
    const std::string session =
        meter_.connected() ? "Session " + FormatHms(c.presentSession) : std::string("Not Active");
    HmsTime balance = c.monthlyBalance;
    // Only the hours lose their sign: the word in front, chosen by DebitMode, tells the direction.
    balance.hours = static_cast<std::int16_t>(std::abs(balance.hours));
    const std::string left = (c.DebitMode == 1 ? "Debit " : "Balance ") + FormatHms(balance);
    window_.setTrayFigures(QString::fromStdString(session + '\n' + left));
}

}  // namespace meter
