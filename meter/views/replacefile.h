#pragma once

#include <string>

namespace meter {

// Replaces the log at `path` by `bytes` as a whole, through the platform's
// atomic file replacement: at every moment the file is the old or the new one.
// A symbolic link is written through (its target is replaced); an existing file
// keeps its permissions, a new one is private to the user (0600), as the session
// log and the settings file are. On
// failure the old file is untouched, `error` says why and false is returned.
bool ReplaceLogFile(const std::string& path, const std::string& bytes, std::string* error);

}  // namespace meter
