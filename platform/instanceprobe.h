#pragma once

#include <filesystem>
#include <string>

namespace platform {

// Where the instance lock `name` lives: $XDG_RUNTIME_DIR/NAME.lock, else in the
// profile directory.
std::filesystem::path InstanceLockPath(const std::string& name);

// The process that holds the instance lock `name` now, as the kernel's lock
// table (/proc/locks) says; 0 when none does. A reader's question, which opens
// and locks nothing.
long InstanceLockHolder(const std::string& name);

// Whether any process holds the instance lock `name` now.
bool InstanceLockHeld(const std::string& name);

}  // namespace platform
