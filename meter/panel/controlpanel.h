#pragma once

namespace meter {

class Meter;

// Links the control panel into the engine: the main display on a restore
// request, About and Status from the readout's menu, and the recovery dialog at
// start-up. Set before the window is created.
void InstallControlPanel(Meter& meter);

}  // namespace meter
