#include "meter/engine/meterwindowevents.h"

#include "meter/engine/meter.h"

namespace meter {

using namespace platform;

void MeterWindowEvents::paint(PaintCanvas& canvas) {
    meter_.paintCanvas = &canvas;
    meter_.dispatch(WM_PAINT, 0, 0);
    meter_.paintCanvas = nullptr;
}

void MeterWindowEvents::requestOpen() {
    meter_.dispatch(WM_QUERYOPEN, 0, 0);
}

void MeterWindowEvents::initMenu() {
    meter_.dispatch(WM_INITMENU, 0, 0);
}

void MeterWindowEvents::systemCommand(unsigned command) {
    if (meter_.dispatch(WM_SYSCOMMAND, command, 0) != 0) {
        return;  // the procedure did it all
    }
    switch (command & 0xFFF0) {
        case SC_CLOSE:
            meter_.dispatch(WM_CLOSE, 0, 0);
            break;
        case SC_RESTORE:
        case SC_MAXIMIZE:
            // Opening the window asks first; the meter answers by opening its
            // main display instead.
            requestOpen();
            break;
        case SC_MOVE:
            meter_.sys.window.beginMove();
            break;
        default:
            break;
    }
}

}  // namespace meter
