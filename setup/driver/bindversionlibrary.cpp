#include "setup/driver/bindversionlibrary.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <system_error>

#include "platform/atomicfile.h"
#include "setup/install/beneath.h"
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

template <typename Proc>
void take(platform::Libraries& libraries, platform::ModuleHandle module, const char* name,
          Proc& proc) {
    proc = reinterpret_cast<Proc>(libraries.procedure(module, name));
}

VersionEntryPoints takeVersionEntryPoints(platform::Libraries& l, platform::ModuleHandle module) {
    VersionEntryPoints e;
    take(l, module, "VerFindFile", e.VerFindFile);
    take(l, module, "VerInstallFile", e.VerInstallFile);
    take(l, module, "GetFileVersionInfoSize", e.GetFileVersionInfoSize);
    take(l, module, "GetFileVersionInfo", e.GetFileVersionInfo);
    take(l, module, "VerLanguageName", e.VerLanguageName);
    take(l, module, "VerQueryValue", e.VerQueryValue);
    return e;
}

LzEntryPoints takeLzEntryPoints(platform::Libraries& l, platform::ModuleHandle module) {
    LzEntryPoints e;
    take(l, module, "LZStart", e.LZStart);
    take(l, module, "LZDone", e.LZDone);
    take(l, module, "LZOpenFile", e.LZOpenFile);
    take(l, module, "CopyLZFile", e.CopyLZFile);
    take(l, module, "LZClose", e.LZClose);
    return e;
}

// A file of the disk, opened below its folder (a link that leads off it is
// refused) and held open for the copy.
struct DiskFile {
    int fd = -1;
    std::string path;  // names the open file itself; "" when it could not be opened
    DiskFile(const std::string& sourceRoot, const char* name)
        : fd(OpenFileBeneath(DirectoryHandle::Open(sourceRoot), name, Beneath::Anywhere)),
          path(PinnedFilePath(fd)) {}
    ~DiskFile() {
        if (fd >= 0) {
            ::close(fd);
        }
    }
    DiskFile(const DiskFile&) = delete;
    DiskFile& operator=(const DiskFile&) = delete;
};

enum class SourceForm { AsItIs, Compressed };

// Copies (expanding) `source` to `target` through a temporary file beside the
// target, which replaces the target only when the whole copy succeeded. A source
// that must be compressed and is not (an empty or cut file the LZ library would
// copy as it is) is refused before anything is created.
void copyFromDisk(const LzEntryPoints& lz, const DiskFile& source,
                  const std::filesystem::path& target, SourceForm form) {
    if (source.path.empty()) {
        return;
    }
    OFSTRUCT info{};
    const int in = lz.LZOpenFile(source.path.c_str(), &info, OF_READ);
    if (in < 0) {
        return;
    }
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
    if (copied >= 0) {
        out.commit();
    }
}

platform::ModuleHandle installFromDisk(
    platform::Libraries& libraries, const std::string& sourceRoot,
    const std::function<bool(const std::filesystem::path&)>& beforeInstalling) {
    const platform::ModuleHandle lzModule = libraries.load("LZExpand.DLx");
    if (platform::isLoadError(lzModule)) {
        return lzModule;
    }
    const LzEntryPoints lz = takeLzEntryPoints(libraries, lzModule);
    if (!lz.complete()) {
        libraries.free(lzModule);
        return platform::kLoadInvalidLibrary;
    }
    const std::filesystem::path target = libraries.fallbackDirectory();
    const DiskFile lzLibrary(sourceRoot, "LZExpand.DLx");
    const DiskFile verLibrary(sourceRoot, "VER.DL_");
    // Nothing is written that was not recorded first (and then only from files
    // the disk holds).
    if (target.string().size() <= kMaxTargetDirectory &&
        (lzLibrary.fd >= 0 || verLibrary.fd >= 0) &&
        (!beforeInstalling || beforeInstalling(target))) {
        lz.LZStart();
        copyFromDisk(lz, lzLibrary, target / "LZExpand.DLL", SourceForm::AsItIs);
        copyFromDisk(lz, verLibrary, target / "Ver.DLL", SourceForm::Compressed);
        lz.LZDone();
    }
    libraries.free(lzModule);
    return libraries.load("VER.DLL");
}

}  // namespace

std::filesystem::path chooseFallbackDirectory(const std::filesystem::path& systemDir,
                                              const std::filesystem::path& windowsDir,
                                              bool (*isRemote)(const std::filesystem::path&)) {
    return isRemote(systemDir) ? windowsDir : systemDir;
}

platform::ModuleHandle BindVersionLibrary(
    platform::Libraries& libraries, const std::string& sourceRoot,
    const std::function<bool(const std::filesystem::path&)>& beforeInstalling) {
    versionEntryPoints = {};
    // No error box to suppress here: a failed load is only a result.
    platform::ModuleHandle module = libraries.load("VER.DLL");
    if (platform::isLoadError(module)) {
        module = installFromDisk(libraries, sourceRoot, beforeInstalling);
        if (platform::isLoadError(module)) {
            return module;
        }
    }
    const VersionEntryPoints entryPoints = takeVersionEntryPoints(libraries, module);
    if (!entryPoints.complete()) {
        libraries.free(module);
        return platform::kLoadInvalidLibrary;
    }
    versionEntryPoints = entryPoints;
    return module;
}

}  // namespace setup
