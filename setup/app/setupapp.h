#pragma once

namespace setup {

// The installer on the real platform: its lock, Qt, the dialogs and message
// boxes, free space by statvfs and the libraries loaded by name.
int RunSetupProgram(int argc, char** argv);

}  // namespace setup
