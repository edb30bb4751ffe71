#include "meter/panel/stayontopsuspension.h"

#include "meter/engine/metermodel.h"

namespace meter {

void StayOnTopSuspension::Begin(MeterModel& model) {
    topmostNow_ = model.topmostNow() ? 1 : 0;
    stayOnTop_ = model.settings().StayOnTop;
    if (!topmostNow_ && !stayOnTop_) {
        return;
    }
    suspended_ = true;
    // A dialog opened from another suspended one finds both cleared and leaves
    // the outer record alone.
    holdsSavedChoice_ = model.suspendedStayOnTop() < 0;
    model.suspendStayOnTop(holdsSavedChoice_);
}

void StayOnTopSuspension::End(MeterModel& model) {
    const bool release = holdsSavedChoice_;
    holdsSavedChoice_ = false;
    if (!suspended_) {
        if (release) {
            model.restoreStayOnTop(model.stayOnTopState(), true);
        }
        return;
    }
    suspended_ = false;
    model.restoreStayOnTop({topmostNow_ != 0, stayOnTop_}, release);
}

}  // namespace meter
