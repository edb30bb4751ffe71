#pragma once

#include <filesystem>
#include <functional>
#include <string_view>

namespace meter {

// Brings the session log to the place the meter keeps it, `stateLog` (its folder
// is created, private to the user, when missing), at the meter's start:
//
// - a regular file `workingLog` (an earlier meter's log in the working directory)
//   while `stateLog` does not exist is moved there: renamed where both are on one
//   file system, else copied, synced and renamed into place before the old one is
//   removed, so no entry is ever lost; `say` tells once where it went;
// - when both exist, `stateLog` stays in use and `workingLog` is left as it is,
//   and `say` names both; so also when `workingLog` is no regular file;
// - when they are one file (the meter started in the state folder), nothing.
//
// The moved log is private to the user (mode 0600). Temporary copies a move
// killed half way left in the state folder are removed first.
//
// A failure leaves `workingLog` where it was and is said through `say`.
void AdoptWorkingDirectoryLog(const std::filesystem::path& workingLog,
                              const std::filesystem::path& stateLog,
                              const std::function<void(std::string_view)>& say);

}  // namespace meter
