/*
 * Loads VER.DLL and fills the global versionEntryPoints with the functions found in it. When the
 * load fails, installFromDisk uses the LZ library from the disk to put both libraries into the
 * fallback directory, and the load is tried once more. The global is cleared first and set only
 * from a complete set of functions, so it is never left half filled. On success the caller owns
 * the returned handle and must keep it for as long as it calls through the table.
 */
#include "setup/driver/bindversionlibrary.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <system_error>

#include "platform/atomicfile.h"
#include "setup/lzlib/lzexpand.h"

namespace setup {

VersionEntryPoints versionEntryPoints;

namespace {

// Longest target directory the fallback works with (a buffer of 80 characters).
constexpr std::size_t kMaxTargetDirectory = 79;

// These point into the LZ module, so they are valid only until installFromDisk frees it.
struct LzEntryPoints {
    LZStartProc LZStart = nullptr;
    LZDoneProc LZDone = nullptr;
    LZOpenFileProc LZOpenFile = nullptr;
    CopyLZFileProc CopyLZFile = nullptr;
    LZCloseProc LZClose = nullptr;

    bool complete() const { return LZStart && LZDone && LZOpenFile && CopyLZFile && LZClose; }
};

// The cast takes its type from the field passed in. Nothing checks that the exported function has
// that signature, so name and field must be paired with care.
template <typename Proc>
void take(platform::ModuleHandle module, const char* name, Proc& proc) {
    proc = reinterpret_cast<Proc>(platform::GetProcAddress(module, name));
}

VersionEntryPoints takeVersionEntryPoints(platform::ModuleHandle module) {
    VersionEntryPoints e;
    take(module, "VerFindFile", e.VerFindFile);
    take(module, "VerInstallFile", e.VerInstallFile);
    take(module, "GetFileVersionInfoSize", e.GetFileVersionInfoSize);
    take(module, "GetFileVersionInfo", e.GetFileVersionInfo);
    take(module, "VerLanguageName", e.VerLanguageName);
    take(module, "VerQueryValue", e.VerQueryValue);
    return e;
}

LzEntryPoints takeLzEntryPoints(platform::ModuleHandle module) {
    LzEntryPoints e;
    take(module, "LZStart", e.LZStart);
    take(module, "LZDone", e.LZDone);
    take(module, "LZOpenFile", e.LZOpenFile);
    take(module, "CopyLZFile", e.CopyLZFile);
    take(module, "LZClose", e.LZClose);
    return e;
}

// "/cd" and "/cd/" both give "/cd/VER.DL_". An empty root adds no slash, since that would turn a
// relative name into one at the file system's root.
std::string onDisk(const std::string& sourceRoot, const char* name) {
    const bool separated =
        !sourceRoot.empty() && (sourceRoot.back() == '/' || sourceRoot.back() == '\\');
    return sourceRoot + (separated || sourceRoot.empty() ? "" : "/") + name;
}

enum class SourceForm { AsItIs, Compressed };

// Copies (expanding) `source` to `target` through a temporary file beside the
// target, which replaces the target only when the whole copy succeeded. A source
// that must be compressed and is not (an empty or cut file the LZ library would
// copy as it is) is refused before anything is created.
void copyFromDisk(const LzEntryPoints& lz, const std::string& source,
                  const std::filesystem::path& target, SourceForm form) {
    OFSTRUCT info{};
    const int in = lz.LZOpenFile(source.c_str(), &info, OF_READ);
    if (in < 0) {
        return;
    }
    // LZOpenFile gives handles from kLzHandleBias up to files it will expand; a lower one is a
    // plain file.
    if (form == SourceForm::Compressed && in < kLzHandleBias) {
        lz.LZClose(in);
        return;
    }
    std::error_code ec;
    std::filesystem::create_directories(target.parent_path(), ec);
    platform::AtomicFile out(target, 0600);
    if (ec || out.fd() < 0) {
        lz.LZClose(in);
        return;
    }
    const long copied = lz.CopyLZFile(in, out.fd());
    lz.LZClose(in);
    // A negative count is an LZ error. Without the commit the old target stays in place.
    if (copied >= 0) {
        out.commit();
    }
}

platform::ModuleHandle installFromDisk(const std::string& sourceRoot) {
    const platform::ModuleHandle lzModule = platform::LoadLibrary("LZExpand.DLx");
    if (platform::isLoadError(lzModule)) {
        return lzModule;
    }
    const LzEntryPoints lz = takeLzEntryPoints(lzModule);
    if (!lz.complete()) {
        platform::FreeLibrary(lzModule);
        return platform::kLoadInvalidLibrary;
    }
    const std::filesystem::path target = chooseFallbackDirectory(
        platform::systemDirectory(), platform::windowsDirectory(), platform::isOnNetworkFileSystem);
    // A directory of 79 characters still passes; with 80 both copies are skipped, and the load
    // below is tried all the same.
    if (target.string().size() <= kMaxTargetDirectory) {
        lz.LZStart();
        copyFromDisk(lz, onDisk(sourceRoot, "LZExpand.DLx"), target / "LZExpand.DLL",
                     SourceForm::AsItIs);
        copyFromDisk(lz, onDisk(sourceRoot, "VER.DL_"), target / "Ver.DLL", SourceForm::Compressed);
        lz.LZDone();
    }
    platform::FreeLibrary(lzModule);
    // Failed copies are not reported on their own; they show in the result of this load.
    return platform::LoadLibrary("VER.DLL");
}

}  // namespace

std::filesystem::path chooseFallbackDirectory(const std::filesystem::path& systemDir,
                                              const std::filesystem::path& windowsDir,
                                              bool (*isRemote)(const std::filesystem::path&)) {
    return isRemote(systemDir) ? windowsDir : systemDir;
}

platform::ModuleHandle BindVersionLibrary(const std::string& sourceRoot) {
    // Cleared before loading, so a call that fails leaves no pointers from an earlier library.
    versionEntryPoints = {};
    // No error box to suppress here: a failed load is only a result.
    platform::ModuleHandle module = platform::LoadLibrary("VER.DLL");
    if (platform::isLoadError(module)) {
        module = installFromDisk(sourceRoot);
        if (platform::isLoadError(module)) {
            return module;
        }
    }
    const VersionEntryPoints entryPoints = takeVersionEntryPoints(module);
    if (!entryPoints.complete()) {
        // The caller gets an error code instead of the handle, so the module has to be freed here.
        platform::FreeLibrary(module);
        return platform::kLoadInvalidLibrary;
    }
    versionEntryPoints = entryPoints;
    return module;
}

}  // namespace setup
