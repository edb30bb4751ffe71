#pragma once

#include "platform/dialog.h"
#include "setup/session/setupsession.h"

namespace setup {

// Creates DestDir and every [DstDirs] directory below it, in file order and one
// level each, showing the progress in `progress` (visible only when the
// description asks for it). False after message 1008 (or our own message for a
// directory that a link leads outside), or when the user cancelled.
bool CreateDestTree(SetupSession& session, platform::DialogWindow& progress);

}  // namespace setup
