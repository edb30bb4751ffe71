/*
 * Passes help calls on to sys.help, testing the pointer each time because a meter may have none.
 */
#include "meter/panel/panelservices.h"

#include "meter/engine/meter.h"
#include "platform/helpwindow.h"

namespace meter {

void ShowHelpContents(Meter& meter) {
    if (meter.sys.help) {
        meter.sys.help->showContents();
    }
}

void CloseHelp(Meter& meter) {
    if (meter.sys.help) {
        meter.sys.help->close();
    }
}

}  // namespace meter
