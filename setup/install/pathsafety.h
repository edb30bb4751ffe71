#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "setup/inf/setupinf.h"
#include "setup/install/controlcharacter.h"

namespace setup {

// A SETUP.INF entry Setup refuses: the message that says why, and the entry as it
// names it ("[DstDirs] ..\x on line 12").
struct InfRefusal {
    int message = 0;
    std::string named;
};

// The first SETUP.INF entry whose path could lead outside the directory it is
// joined to: a [SrcDirs] or [DstDirs] path that is absolute or has a ".." part,
// or a source or destination file name that is not a bare name; or a name or
// path holding a control character (shown with "?", and said to be one).
// Nullopt when every entry is fine.
std::optional<InfRefusal> FindEscapingInfEntry(const SetupInf& inf);

// Whether `directory` (an existing one or one to be made) stays inside `top` when
// every symbolic link on the way from `top` down to it is followed. A part that
// does not exist yet stays inside.
bool StaysInside(const std::string& top, const std::string& directory);

// The first destination directory of the description that a symbolic link in
// `destDir` leads outside; nullopt when none.
std::optional<std::string> FindEscapingDestination(const SetupInf& inf, const std::string& destDir);

}  // namespace setup
