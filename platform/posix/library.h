#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/directories.h"
#include "platform/library.h"

namespace platform {

// Libraries loaded by name at run time: dlopen/dlsym behind a LoadLibrary-shaped pair.

// Loads the library `name`. A name with a "/" is that path; a bare name is looked up
// in librarySearchPath(), in order, matching the file name without regard to ASCII
// case (an exact match first), and the first file found is loaded. The current
// directory and PATH are never searched, so no file planted there is loaded.
ModuleHandle LoadLibrary(std::string_view name);

// The function `name` of a loaded library, or null.
void* GetProcAddress(ModuleHandle module, const char* name);

// Releases a handle from LoadLibrary; load errors are ignored.
void FreeLibrary(ModuleHandle module);

// Why the last LoadLibrary of this thread failed ("" after a success).
std::string lastLoadErrorText();

// The file LoadLibrary would load for a bare `name`; empty when none is found.
std::filesystem::path findLibraryFile(std::string_view name);

// The search of LoadLibrary: the program's own directory, the system directory,
// the Windows directory.
std::vector<std::filesystem::path> librarySearchPath();

// The directory of the running program (from /proc/self/exe), or the one set below.
std::filesystem::path programDirectory();
// Makes `dir` count as the program's own directory (an empty path restores the real one).
void setProgramDirectory(const std::filesystem::path& dir);

// The system directory is platform::systemDirectory() (platform/directories.h).
// The Windows directory, where profile files live, is the settings directory.
inline std::filesystem::path windowsDirectory() {
    return settingsDirectory();
}

// Whether `path` (or, when it does not exist yet, its nearest existing parent) lies
// on a network file system (NFS, SMB/CIFS, AFS, Coda, 9P, Ceph, NCP).
bool isOnNetworkFileSystem(const std::filesystem::path& path);

// The platform's Libraries on the functions above.
class PosixLibraries final : public Libraries {
public:
    ModuleHandle load(std::string_view name) override { return LoadLibrary(name); }
    void* procedure(ModuleHandle module, const char* name) override {
        return GetProcAddress(module, name);
    }
    void free(ModuleHandle module) override { FreeLibrary(module); }
    std::string lastLoadError() override { return lastLoadErrorText(); }
    std::filesystem::path fallbackDirectory() override {
        return isOnNetworkFileSystem(systemDirectory()) ? windowsDirectory() : systemDirectory();
    }
};

}  // namespace platform
