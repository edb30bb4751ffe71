#pragma once

#include <string>
#include <string_view>

namespace verlib {

// `path` with every "\" turned into "/" (callers may write either separator).
std::string posixPath(std::string_view path);

// A single path component: not empty, no separator, not "." or "..".
bool isBareFileName(std::string_view name);

// `dir` and `name` joined with one "/" ("" dir: `name` alone).
std::string joinPath(std::string_view dir, std::string_view name);

// Whether two directory paths name the same directory.
bool sameDirectory(const std::string& a, const std::string& b);

// Whether `path` names a regular file.
bool isRegularFile(const std::string& path);

}  // namespace verlib
