#pragma once

#include "platform/dialog.h"
#include "setup/session/setupsession.h"

namespace setup {

// Loads every dialog template of the installer before the first file is copied.
void PreloadResources();

// Locates and installs every [Files] entry in file order, showing the progress in
// `progress`; asks for the disk when a source cannot be read and tries the file
// again from the path given. False when cancelled or aborted, when the disk
// prompt is cancelled or cannot be shown, or when a source directory leads
// outside the disk.
bool CopyAllFiles(SetupSession& session, platform::DialogWindow& progress);

}  // namespace setup
