#pragma once

// Control ids of DestDirDialog.

namespace setup::resources {

inline constexpr int kDestDirEdit = 101;
inline constexpr int kDestDirOk = 1;
inline constexpr int kDestDirCancel = 2;

}  // namespace setup::resources
