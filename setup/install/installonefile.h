#pragma once

#include <cstdint>
#include <string>

#include "platform/dialog.h"
#include "setup/install/installoutcomes.h"
#include "setup/session/setupsession.h"

namespace setup {

// The message of the error table for a VerInstallFile result: the highest row
// whose bit is set; 0 when none. A temporary name too long for its buffer is a
// failure too (the lowest row).
int InstallErrorMessage(std::uint32_t result);

// The reason shown at the top of the conflict dialog: the highest conflict bit's
// message; 0 when none.
int ConflictReasonMessage(std::uint32_t result);

// Installs `srcDir`/`srcFile` as `dstDir`/`dstFile` through the version library,
// asking the user (boxes and dialogs owned by `owner`) about failures and version
// conflicts. `flags` is 0 or VIFF_DONTDELETEOLD. A file in use is replaced (a
// running program keeps its old copy until it is started again) and the user is
// told so. `shownDir` is the destination directory as messages name it, when
// `dstDir` names it another way (an open folder's pinned path); "" when the same.
// With `deferredTemp`, a file that would be installed is left as its checked
// temporary copy in `dstDir`, named in `*deferredTemp` (InstallDone): the caller
// syncs and renames it.
InstallOutcome InstallOneFile(SetupSession& session, platform::DialogWindow& owner, unsigned flags,
                              const std::string& srcFile, const std::string& dstFile,
                              const std::string& srcDir, const std::string& dstDir,
                              const std::string& currentDir, const std::string& shownDir = "",
                              std::string* deferredTemp = nullptr);

}  // namespace setup
