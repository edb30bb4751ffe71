#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace setup {

// Joins a directory and a name with "/", unless the directory already ends in
// "/" or "\".
std::string JoinPath(std::string_view directory, std::string_view name);

// A SETUP.INF path with "\" separators written as "/".
std::string InfPathToPosix(std::string_view path);

// Turns what the user typed into a directory path, keeping its case: blanks at
// both ends are dropped, "~" and "~/..." start at `home`, a relative path is
// taken from `home` (the current directory may be the read-only medium); "." and
// ".." parts are resolved, a trailing "/" dropped. nullopt for an empty text.
std::optional<std::string> QualifyUserPath(std::string_view typed, std::string_view home);

// A relative path that stays below the directory it is joined to: not empty, not
// absolute, no drive letter, no ".." part. "." is allowed.
bool IsContainedRelativePath(std::string_view path);

// A bare file name: not empty, no separator, not "." or "..".
bool IsBareFileName(std::string_view name);

// Whether `path` is `directory` itself or lies below it (both already canonical).
bool IsWithinDirectory(std::string_view path, std::string_view directory);

}  // namespace setup
