#pragma once

#include <filesystem>

namespace platform {

// The places where the meter, the installer and VER.DLL keep their files. Each is
// worked out by one function here, so the three programs always agree.
//
// The home directory is $HOME when it is an absolute path. An unset, empty or
// relative HOME (a service, `env -i`, a mistake) is not used: the home directory
// is then the one the password database gives the user (getpwuid), and "/" when
// even that is missing or relative. A relative path would place the files under
// whatever the working directory happens to be.
std::filesystem::path homeDirectory();

// The settings directory (the Windows directory of the installer's texts, the
// profile directory of the meter): $XDG_CONFIG_HOME/kronodex when XDG_CONFIG_HOME
// is absolute, else <home>/.config/kronodex. Not created by this call.
std::filesystem::path settingsDirectory();

// The system directory, per-user private libraries: <home>/.local/lib/kronodex.
std::filesystem::path systemDirectory();

// The state directory, where the meter keeps its session log whatever directory
// it was started in: $XDG_STATE_HOME/kronodex when XDG_STATE_HOME is absolute,
// else <home>/.local/state/kronodex. Not created by this call.
std::filesystem::path stateDirectory();

// The session log the meter writes: <state directory>/Kronodex.DAT.
std::filesystem::path sessionLogPath();

}  // namespace platform
