#pragma once

#include <cstdint>
#include <string>

namespace setup {

// Where FindInstallLocation says a file goes.
enum LocateOutcome : int {
    LocateInstall = 0,  // into the recommended directory
    LocateSkip = 2,     // do not install this file
    LocateKeepOld = 4,  // install, and keep the copy found in another directory
    LocateAbort = 5,    // end the installation
};

// What InstallOneFile did.
enum InstallOutcome : int {
    InstallDone = 0,
    InstallAbort = 1,
    InstallSkipped = 2,
    InstallNoSource = 3,  // the source cannot be read: ask for the disk
};

// What the version conflict dialog is shown.
struct VersionConflict {
    std::string ExistingPath;  // the file installed now
    std::string NewCopyPath;   // the expanded new file (the temporary copy)
    std::uint32_t InstallResult = 0;
};

}  // namespace setup
