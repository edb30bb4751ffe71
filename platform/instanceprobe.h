#pragma once

#include <filesystem>
#include <string>

namespace platform {

// Where the instance lock `name` lives: $XDG_RUNTIME_DIR/NAME.lock, else in the
// profile directory.
std::filesystem::path InstanceLockPath(const std::string& name);

// Whether any process holds the instance lock `name` now, as the kernel's lock
// table (/proc/locks) says: a reader's question, which opens and locks nothing.
bool InstanceLockHeld(const std::string& name);

}  // namespace platform
