#pragma once

// Command ids of the log viewer's menu, "EditMenu".
namespace meter::resources::editmenu {

inline constexpr int kUndo = 24321;
inline constexpr int kCut = 24322;
inline constexpr int kCopy = 24323;
inline constexpr int kPaste = 24324;
inline constexpr int kClear = 24325;
inline constexpr int kSelectAll = 24326;
inline constexpr int kDeselectAll = 24327;

}  // namespace meter::resources::editmenu
