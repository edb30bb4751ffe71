/*
 * Builds the meter and the object that receives its window's events, then connects them to the
 * given services. The window and the timers get raw pointers to objects the result owns, so the
 * caller must keep it while either can still deliver; moving it leaves those addresses unchanged.
 * linkIn runs last, on a meter whose listeners are already registered.
 */
#include "meter/engine/assemblemeter.h"

#include "platform/appwindow.h"
#include "platform/timers.h"

namespace meter {

AssembledMeter AssembleMeter(const MeterFaces& faces) {
    AssembledMeter a;
    a.meter = std::make_unique<Meter>(faces.services);
    a.windowEvents = std::make_unique<MeterWindowEvents>(*a.meter);
    faces.services.window.setEvents(a.windowEvents.get());
    faces.services.timers.setTarget(a.meter.get());
    for (MeterListener* listener : faces.listeners) {
        a.meter->model().addListener(*listener);
    }
    if (faces.linkIn) {
        faces.linkIn(*a.meter);
    }
    return a;
}

}  // namespace meter
