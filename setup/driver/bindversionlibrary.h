#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include "platform/library.h"
#include "setup/verlib/versionentrypoints.h"

namespace setup {

// Set by BindVersionLibrary; all null until it succeeds.
extern VersionEntryPoints versionEntryPoints;

// Loads VER.DLL and takes its six functions into versionEntryPoints. When it cannot
// be loaded, installs it from the distribution disk `sourceRoot` (the installer's own
// directory): loads "LZExpand.DLx" from there, copies it as "LZExpand.DLL" and
// expands "VER.DL_" as "Ver.DLL" into the fallback directory, and loads VER.DLL again.
// A copy whose source cannot be opened or expanded leaves its target as it was.
// Returns the library's handle, or a load error (below 32): the load's own, or
// kLoadInvalidLibrary when a library lacks one of the functions taken by name.
// The disk's two files are opened below `sourceRoot` (a link that leads off it is
// refused) and read through those descriptors. `beforeInstalling`, when given, is
// told the fallback directory before anything is written there; when it returns
// false, nothing is.
platform::ModuleHandle BindVersionLibrary(
    platform::Libraries& libraries, const std::string& sourceRoot,
    const std::function<bool(const std::filesystem::path&)>& beforeInstalling = {});

// Where the fallback installs the two libraries: the system directory, or the
// Windows directory when `isRemote` says the system directory is on another machine.
std::filesystem::path chooseFallbackDirectory(const std::filesystem::path& systemDir,
                                              const std::filesystem::path& windowsDir,
                                              bool (*isRemote)(const std::filesystem::path&));

}  // namespace setup
