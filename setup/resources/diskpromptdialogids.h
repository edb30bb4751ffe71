#pragma once

// Control ids of DiskPromptDialog.

namespace setup::resources {

inline constexpr int kDiskPromptLabel = 102;
inline constexpr int kDiskPromptPath = 105;
inline constexpr int kDiskPromptOk = 1;
inline constexpr int kDiskPromptCancel = 2;
// The icon the prompt shows (icon 11 of the installer).
inline constexpr const char* kDiskIcon = "11";

}  // namespace setup::resources
