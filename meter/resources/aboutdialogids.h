/*
 * Gives the controls that code may need to address distinct numbers; the dialog's other rows share
 * -1.
 */
#pragma once

// Control and command ids of "AboutDialog".
namespace meter::resources::aboutids {

inline constexpr int kOk = 1;
inline constexpr int kHelp = 998;
inline constexpr int kProductName = 104;
inline constexpr int kVersion = 105;
inline constexpr int kCopyright = 115;
inline constexpr int kCompany = 108;
inline constexpr int kFreeMemory = 120;
inline constexpr int kFreeResources = 103;
inline constexpr int kSystem = 152;

}  // namespace meter::resources::aboutids
