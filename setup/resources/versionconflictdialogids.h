/*
 * Numbers the controls of the version conflict dialog; values need to differ only within it, as
 * other dialogs reuse them.
 */
#pragma once

// Control ids of VersionConflictDialog.

namespace setup::resources {

inline constexpr int kConflictReason = 100;
inline constexpr int kExistingList = 101;
inline constexpr int kNewList = 102;
inline constexpr int kInstallNewButton = 6;
inline constexpr int kKeepExistingButton = 7;
inline constexpr int kAbortSetupButton = 3;

}  // namespace setup::resources
