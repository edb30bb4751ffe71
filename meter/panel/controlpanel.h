#pragma once

namespace meter {

class Meter;

// Links the control panel into the engine: the main display on a restore
// request, and About and Status from the readout's menu.
void InstallControlPanel(Meter& meter);

}  // namespace meter
