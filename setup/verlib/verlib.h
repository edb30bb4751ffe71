#pragma once

// VER.DLL: the version library. Locates where a file belongs, installs it with
// version checking (expanding LZ-compressed sources through LZExpand.DLL), and reads
// version resources (the ".kxversion" section of our executables and libraries).
// The installer loads it by name and takes the six functions below by name; the
// meter links it directly. Texts are 8-bit (UTF-8) and NUL-terminated; directories
// may use "\" or "/" as the separator.

#include <cstdint>

// The signatures of the six functions, for callers that take them by name.
#include "platform/versionlibrary.h"

#define KX_VER_EXPORT extern "C" __attribute__((visibility("default")))

// VerFindFile flags and results.
enum : unsigned {
    VFFF_ISSHAREDFILE = 0x1,
    VFF_CURNEDEST = 0x1,
    VFF_FILEINUSE = 0x2,
    VFF_BUFFTOOSMALL = 0x4,
};

// VerInstallFile flags.
enum : unsigned {
    VIFF_FORCEINSTALL = 0x1,
    VIFF_DONTDELETEOLD = 0x2,
    // Our own: where the file would be installed, start writing the new copy back
    // and leave it as the temporary file (VIF_TEMPFILE alone) instead of renaming
    // it, so that the caller syncs a batch of copies together and renames each.
    VIFF_DEFERRENAME = 0x100,
};

// VerInstallFile result bits.
enum : std::uint32_t {
    VIF_TEMPFILE = 0x00001,
    VIF_MISMATCH = 0x00002,
    VIF_SRCOLD = 0x00004,
    VIF_DIFFLANG = 0x00008,
    VIF_DIFFCODEPG = 0x00010,
    VIF_DIFFTYPE = 0x00020,
    VIF_WRITEPROT = 0x00040,
    VIF_FILEINUSE = 0x00080,
    VIF_OUTOFSPACE = 0x00100,
    VIF_ACCESSVIOLATION = 0x00200,
    VIF_SHARINGVIOLATION = 0x00400,
    VIF_CANNOTCREATE = 0x00800,
    VIF_CANNOTDELETE = 0x01000,
    VIF_CANNOTRENAME = 0x02000,
    VIF_CANNOTDELETECUR = 0x04000,
    VIF_OUTOFMEMORY = 0x08000,
    VIF_CANNOTREADSRC = 0x10000,
    VIF_CANNOTREADDST = 0x20000,
    VIF_BUFFTOOSMALL = 0x40000,
};

// The fixed part of a version resource ("\" in VerQueryValue), as stored.
struct VS_FIXEDFILEINFO {
    std::uint32_t dwSignature;  // 0xFEEF04BD
    std::uint32_t dwStrucVersion;
    std::uint32_t dwFileVersionMS;
    std::uint32_t dwFileVersionLS;
    std::uint32_t dwProductVersionMS;
    std::uint32_t dwProductVersionLS;
    std::uint32_t dwFileFlagsMask;
    std::uint32_t dwFileFlags;
    std::uint32_t dwFileOS;
    std::uint32_t dwFileType;
    std::uint32_t dwFileSubtype;
    std::uint32_t dwFileDateMS;
    std::uint32_t dwFileDateLS;
};

// Recommends where `fileName` goes and finds an existing copy. A shared file goes to
// the system directory (the Windows directory when that lies on a network file
// system), any other to `appDir`. The existing copy is looked for in the recommended
// directory, then (shared) `appDir` or (private) `winDir` (null: the Windows
// directory) and the system directory. `curDir` receives its directory ("" when
// none), `destDir` the recommendation; each length is the buffer size on entry and
// the length used (NUL included) on return. Results: VFF_CURNEDEST (the copy is not
// in the recommended directory), VFF_FILEINUSE (a running process maps the copy),
// VFF_BUFFTOOSMALL (a buffer was too small: it receives "" and its length the size
// needed). `appDir` and `destDir` may be the same buffer.
KX_VER_EXPORT unsigned VerFindFile(unsigned flags, const char* fileName, const char* winDir,
                                   const char* appDir, char* curDir, unsigned* curDirLen,
                                   char* destDir, unsigned* destDirLen);

// Installs `srcDir`/`srcFileName` as `destDir`/`destFileName`: expands it into a
// temporary file in `destDir`, compares its version information with the existing
// copy's (`curDir`/`destFileName`, else the one in `destDir`), and renames it over the
// file in `destDir`; then deletes the copy in `curDir` unless VIFF_DONTDELETEOLD.
// With a conflict (and no VIFF_FORCEINSTALL) or a physical obstacle the temporary
// file stays, its name goes to `tmpFile` and VIF_TEMPFILE is set. A name left in
// `tmpFile` by a previous call is that call's temporary file and is removed first.
// File names must be bare names. Returns the VIF_ bits (0: installed).
KX_VER_EXPORT std::uint32_t VerInstallFile(unsigned flags, const char* srcFileName,
                                           const char* destFileName, const char* srcDir,
                                           const char* destDir, const char* curDir, char* tmpFile,
                                           unsigned* tmpFileLen);

// Size of the version resource of `fileName` (0: none or unreadable); `handle`
// (may be null) receives 0.
KX_VER_EXPORT std::uint32_t GetFileVersionInfoSize(const char* fileName, std::uint32_t* handle);

// Copies the version resource of `fileName` into `data` (at most `length` bytes, at
// least 4; a cut copy has its root length set to what was copied, so queries stay
// inside it).
KX_VER_EXPORT int GetFileVersionInfo(const char* fileName, std::uint32_t handle,
                                     std::uint32_t length, void* data);

// Writes the name of `language` into `buffer` (cut to `size` - 1). Returns the name's
// length, or the size needed when that exceeds `size`.
KX_VER_EXPORT unsigned VerLanguageName(unsigned language, char* buffer, unsigned size);

// Finds `subBlock` in a block filled by GetFileVersionInfo (its root length bounds
// the search): "\" gives VS_FIXEDFILEINFO, "\VarFileInfo\Translation" pairs of 16-bit
// language and code page, "\StringFileInfo\llllcccc\Key" a NUL-terminated string
// (length includes the NUL; 0 for an empty one). Keys match without regard to case.
// Pointers are into the block, as aligned as the block is.
KX_VER_EXPORT int VerQueryValue(const void* block, const char* subBlock, void** buffer,
                                unsigned* length);
