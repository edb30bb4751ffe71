#pragma once

#include <functional>

namespace setuptest {

// Runs `check` in a child process without root's power to bypass file permissions
// (as user and group "nobody" when the tests run as root, else as this user) and
// returns whether it returned true. Paths it uses must be reachable by that user.
bool runUnprivileged(const std::function<bool()>& check);

// True when the tests run as root (file permissions do not stop this process).
bool runningAsRoot();

}  // namespace setuptest
