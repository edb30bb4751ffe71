#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace platform {

// Libraries loaded by name at run time (a LoadLibrary-shaped pair). A handle below
// 32 is a load error, as the installer's callers expect.
using ModuleHandle = std::uintptr_t;

enum LoadError : ModuleHandle {
    kLoadFileNotFound = 2,     // no directory of the search holds the name
    kLoadInvalidFormat = 11,   // a file was found but could not be loaded
    kLoadInvalidLibrary = 20,  // loaded, but not the library asked for (see callers)
};

inline bool isLoadError(ModuleHandle handle) {
    return handle < 32;
}

// What a caller that loads libraries by name needs of the platform; the POSIX
// face is PosixLibraries (platform/posix/library.h).
class Libraries {
public:
    virtual ~Libraries() = default;
    // Loads the library `name` through the platform's library search.
    virtual ModuleHandle load(std::string_view name) = 0;
    // The function `name` of a loaded library, or null.
    virtual void* procedure(ModuleHandle module, const char* name) = 0;
    virtual void free(ModuleHandle module) = 0;
    // Why the last load failed ("" after a success).
    virtual std::string lastLoadError() = 0;
    // The system directory, or the Windows directory when the system directory
    // lies on another machine: where libraries the platform lacks are installed.
    virtual std::filesystem::path fallbackDirectory() = 0;
};

}  // namespace platform
