#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "meter/engine/meter.h"
#include "meter/engine/meterservices.h"
#include "meter/engine/meterwindowevents.h"

namespace meter {

// What a meter is built on: its services, complete, and the windows that listen
// to it for the whole run besides its readout (the program's tray).
struct MeterFaces {
    MeterServices services;
    std::vector<MeterListener*> listeners;
    // What the program links in before the window is created (the control panel,
    // the history window, the tray's figures); none: the meter runs without them.
    std::function<void(Meter&)> linkIn;
};

// The meter as the program runs it: its window's events and its timers'
// messages reach it, the faces' listeners listen in their order, and its dialogs
// are linked in. Its window is not created yet
// (WM_CREATE is the caller's, when it is ready).
struct AssembledMeter {
    std::unique_ptr<Meter> meter;
    std::unique_ptr<MeterWindowEvents> windowEvents;
};

AssembledMeter AssembleMeter(const MeterFaces& faces);

}  // namespace meter
