#pragma once

#include "setup/verlib/verlib.h"

namespace setup {

// The six functions of the bound version library, kept for the rest of the run.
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

// Set by BindVersionLibrary; all null until it succeeds.
extern VersionEntryPoints versionEntryPoints;

}  // namespace setup
