#pragma once

#include <string>

#include "setup/install/installoutcomes.h"
#include "setup/verlib/versionentrypoints.h"

namespace setup {

// Asks the version library where `fileName` goes. `directory` holds the
// directory proposed for it and receives the recommended one; `currentDirectory`
// receives the directory of an existing copy ("" when none). A copy in use does
// not stop the install here: a new file can replace a running program on this
// platform (InstallOneFile does so and says so).
LocateOutcome FindInstallLocation(const VersionEntryPoints& library, bool shared,
                                  const std::string& fileName, std::string& directory,
                                  std::string& currentDirectory);

}  // namespace setup
