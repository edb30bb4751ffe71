#pragma once

#include <string>

namespace verlib {

// Whether a running process (one whose /proc entries this user may read: its own,
// or every one for root) has the file at `path` as its program or maps it (a loaded
// library or executable). False when the file does not exist.
bool isFileInUse(const std::string& path);

}  // namespace verlib
