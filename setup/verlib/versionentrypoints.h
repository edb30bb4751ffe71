#pragma once

#include "setup/verlib/verlib.h"

namespace setup {

// The six functions of the version library as a caller that loads it by name
// holds them: the installer binds them once (setup/driver) and hands them to the
// steps that check and install versions.
struct VersionEntryPoints {
    VerFindFileProc VerFindFile = nullptr;
    VerInstallFileProc VerInstallFile = nullptr;
    GetFileVersionInfoSizeProc GetFileVersionInfoSize = nullptr;
    GetFileVersionInfoProc GetFileVersionInfo = nullptr;
    VerLanguageNameProc VerLanguageName = nullptr;
    VerQueryValueProc VerQueryValue = nullptr;

    bool complete() const {
        return VerFindFile && VerInstallFile && GetFileVersionInfoSize && GetFileVersionInfo &&
               VerLanguageName && VerQueryValue;
    }
};

}  // namespace setup
