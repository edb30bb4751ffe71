#include "meter/panel/stayontopsuspension.h"

#include "meter/engine/meter.h"
#include "platform/appwindow.h"

namespace meter {

void StayOnTopSuspension::Begin(Meter& meter) {
    topmostNow_ = meter.topmostNow;
    stayOnTop_ = meter.settings.StayOnTop;
    if (!topmostNow_ && !stayOnTop_) {
        return;
    }
    suspended_ = true;
    // A dialog opened from another suspended one finds both cleared and leaves
    // the outer record alone.
    if (meter.suspendedStayOnTop < 0) {
        meter.suspendedStayOnTop = stayOnTop_;
        holdsSavedChoice_ = true;
    }
    meter.topmostNow = 0;
    meter.settings.StayOnTop = 0;
    meter.sys.window.setTopmost(false);
}

void StayOnTopSuspension::End(Meter& meter) {
    if (holdsSavedChoice_) {
        meter.suspendedStayOnTop = -1;
        holdsSavedChoice_ = false;
    }
    if (!suspended_) {
        return;
    }
    suspended_ = false;
    meter.topmostNow = topmostNow_;
    meter.settings.StayOnTop = stayOnTop_;
    // Only a window that was on top goes back on top.
    if (topmostNow_) {
        meter.sys.window.setTopmost(true);
    }
}

}  // namespace meter
