/*
 * Derives the program's directories from the environment, without checking that they exist.
 * homeDirectory is the base the others fall back on; settingsDirectory and stateDirectory try
 * their own XDG variable first, and sessionLogPath builds on stateDirectory.
 */
#include "platform/directories.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

namespace platform {

std::filesystem::path homeDirectory() {
    if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') {
        return home;
    }
    if (const passwd* entry = ::getpwuid(::getuid());
        entry != nullptr && entry->pw_dir != nullptr && entry->pw_dir[0] == '/') {
        // The returned path holds its own copy of the text, which matters because a later getpwuid
        // call may overwrite the entry.
        return entry->pw_dir;
    }
    return "/";
}

std::filesystem::path settingsDirectory() {
    if (const char* config = std::getenv("XDG_CONFIG_HOME");
        config != nullptr && config[0] == '/') {
        return std::filesystem::path(config) / "kronodex";
    }
    return homeDirectory() / ".config" / "kronodex";
}

std::filesystem::path systemDirectory() {
    return homeDirectory() / ".local" / "lib" / "kronodex";
}

std::filesystem::path stateDirectory() {
    if (const char* state = std::getenv("XDG_STATE_HOME"); state != nullptr && state[0] == '/') {
        return std::filesystem::path(state) / "kronodex";
    }
    return homeDirectory() / ".local" / "state" / "kronodex";
}

std::filesystem::path sessionLogPath() {
    return stateDirectory() / "Kronodex.DAT";
}

}  // namespace platform
