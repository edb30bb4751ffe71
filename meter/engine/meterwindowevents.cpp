#include "meter/engine/meterwindowevents.h"

#include "meter/engine/meter.h"

namespace meter {

using namespace platform;

void MeterWindowEvents::paint(PaintCanvas& canvas) {
    meter_.OnPaint(canvas);
}

void MeterWindowEvents::requestOpen() {
    meter_.OnQueryOpen();
}

void MeterWindowEvents::initMenu() {
    meter_.OnInitMenu();
}

void MeterWindowEvents::systemCommand(unsigned command) {
    if (meter_.OnSystemCommand(command)) {
        return;  // the meter did it all
    }
    switch (command & 0xFFF0) {
        case SC_CLOSE:
            meter_.OnCloseRequest();
            break;
        case SC_RESTORE:
        case SC_MAXIMIZE:
            // Opening the window asks first; the meter answers by opening its
            // main display instead.
            requestOpen();
            break;
        case SC_MOVE:
            meter_.services().window.beginMove();
            break;
        default:
            break;
    }
}

}  // namespace meter
