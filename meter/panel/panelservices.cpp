/*
 * Passes help requests on to the meter's help window, testing that there is one before each call.
 */
#include "meter/panel/panelservices.h"

#include "meter/engine/metermodel.h"
#include "platform/helpwindow.h"

namespace meter {

void ShowHelpContents(MeterModel& meter) {
    if (meter.services().help) {
        meter.services().help->showContents();
    }
}

void CloseHelp(MeterModel& meter) {
    if (meter.services().help) {
        meter.services().help->close();
    }
}

}  // namespace meter
