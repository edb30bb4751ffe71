#pragma once

// The version library (VER.DLL) as its callers see it: its file name and the
// signatures of its six functions, for callers that load it by name and take the
// functions by name (the installer, the meter's About box). The library itself
// declares the functions (setup/verlib/verlib.h), which says what each does.

#include <cstdint>

namespace platform {

inline constexpr const char* kVersionLibraryName = "VER.DLL";

}  // namespace platform

using VerFindFileProc = unsigned (*)(unsigned, const char*, const char*, const char*, char*,
                                     unsigned*, char*, unsigned*);
using VerInstallFileProc = std::uint32_t (*)(unsigned, const char*, const char*, const char*,
                                             const char*, const char*, char*, unsigned*);
using GetFileVersionInfoSizeProc = std::uint32_t (*)(const char*, std::uint32_t*);
using GetFileVersionInfoProc = int (*)(const char*, std::uint32_t, std::uint32_t, void*);
using VerLanguageNameProc = unsigned (*)(unsigned, char*, unsigned);
using VerQueryValueProc = int (*)(const void*, const char*, void**, unsigned*);
