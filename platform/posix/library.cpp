/*
 * Loads shared libraries by name through dlopen, behind handles whose values below 32 are error
 * codes. LoadLibrary sends a bare name through findLibraryFile, which walks librarySearchPath and
 * returns the first match, and it hands a name with a slash to dlopen unchanged. The outcome's
 * text is kept per thread for lastLoadErrorText, while the program directory override is shared by
 * all threads under a mutex. isOnNetworkFileSystem stands apart and asks statfs about a path.
 */
#include "platform/posix/library.h"

#include "platform/asciitext.h"

#include <dlfcn.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <mutex>

namespace platform {

namespace {

std::mutex programDirMutex;
std::filesystem::path programDirOverride;
thread_local std::string loadErrorText;

// The entry of `dir` named `name`: exactly, else the first (in name order) that
// matches without regard to case.
std::filesystem::path findInDirectory(const std::filesystem::path& dir, std::string_view name) {
    std::error_code ec;
    const std::filesystem::path exact = dir / std::string(name);
    if (std::filesystem::is_regular_file(exact, ec)) {
        return exact;
    }
    std::vector<std::filesystem::path> matches;
    // Reached only without an exact match. All matches are collected because directory order is
    // not defined; taking the smallest makes the choice repeatable, so "Foo.so" wins over "foo.so"
    // since 'F' sorts before 'f'.
    for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        if (equalsIgnoringCase(it->path().filename().string(), name) && it->is_regular_file(ec)) {
            matches.push_back(it->path());
        }
    }
    if (matches.empty()) {
        return {};
    }
    return *std::min_element(matches.begin(), matches.end());
}

}  // namespace

ModuleHandle LoadLibrary(std::string_view name) {
    std::filesystem::path file;
    if (name.find('/') != std::string_view::npos) {
        file = std::string(name);
    } else if (!name.empty()) {
        file = findLibraryFile(name);
    }
    if (file.empty()) {
        loadErrorText = std::string(name) + ": not found in the library search";
        return kLoadFileNotFound;
    }
    // RTLD_NOW resolves the library's undefined functions at once, so a missing one fails here and
    // not at its first call. RTLD_LOCAL keeps its symbols from serving libraries loaded later.
    void* handle = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        // dlerror clears its message when read, so it is called once and the text copied before
        // anything else can replace it.
        const char* why = ::dlerror();
        loadErrorText = why ? why : file.string() + ": cannot be loaded";
        std::error_code ec;
        // The file's existence picks the code: 11 when it is there but dlopen refused it, 2 when a
        // path given with a slash leads nowhere.
        return std::filesystem::exists(file, ec) ? kLoadInvalidFormat : kLoadFileNotFound;
    }
    loadErrorText.clear();
    return reinterpret_cast<ModuleHandle>(handle);
}

void* GetProcAddress(ModuleHandle module, const char* name) {
    // Error codes must be caught before the cast, or dlsym would get a number such as 2 as a
    // pointer.
    if (isLoadError(module) || name == nullptr) {
        return nullptr;
    }
    return ::dlsym(reinterpret_cast<void*>(module), name);
}

void FreeLibrary(ModuleHandle module) {
    if (!isLoadError(module)) {
        ::dlclose(reinterpret_cast<void*>(module));
    }
}

std::string lastLoadErrorText() {
    return loadErrorText;
}

std::filesystem::path findLibraryFile(std::string_view name) {
    if (name.empty() || name.find('/') != std::string_view::npos) {
        return {};
    }
    for (const auto& dir : librarySearchPath()) {
        if (auto file = findInDirectory(dir, name); !file.empty()) {
            return file;
        }
    }
    return {};
}

std::vector<std::filesystem::path> librarySearchPath() {
    std::vector<std::filesystem::path> dirs;
    for (auto dir : {programDirectory(), systemDirectory(), windowsDirectory()}) {
        // Unknown directories come back empty and are dropped, and a repeated one keeps its first
        // place, so no directory is searched twice under the same path.
        if (!dir.empty() && std::find(dirs.begin(), dirs.end(), dir) == dirs.end()) {
            dirs.push_back(std::move(dir));
        }
    }
    return dirs;
}

std::filesystem::path programDirectory() {
    {
        // The lock covers only the check and copy of the override; the link is read after it is
        // released.
        std::lock_guard lock(programDirMutex);
        if (!programDirOverride.empty()) {
            return programDirOverride;
        }
    }
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::path() : exe.parent_path();
}

void setProgramDirectory(const std::filesystem::path& dir) {
    std::lock_guard lock(programDirMutex);
    programDirOverride = dir;
}

bool isOnNetworkFileSystem(const std::filesystem::path& path) {
    // Magic numbers of statfs(2) for file systems that live on another machine.
    constexpr std::array<unsigned long, 11> kRemote = {
        0x6969,      // NFS
        0x517B,      // SMB
        0xFF534D42,  // CIFS
        0xFE534D42,  // SMB2
        0x5346414F,  // AFS
        0x6B414653,  // kAFS
        0x73757245,  // Coda
        0x01021997,  // 9P
        0x00C36400,  // Ceph
        0x564C,      // NCP
        0x47504653,  // GPFS
    };
    std::filesystem::path probe = path;
    std::error_code ec;
    // statfs needs an existing path, so the walk goes upwards: for "/mnt/a/new/file" with only
    // "/mnt/a" present it stops there. The root is its own parent, which ends the loop, and a
    // relative path with no existing part runs out empty and gives false.
    while (!probe.empty() && !std::filesystem::exists(probe, ec) && probe != probe.parent_path()) {
        probe = probe.parent_path();
    }
    struct statfs info {};
    if (probe.empty() || ::statfs(probe.c_str(), &info) != 0) {
        return false;
    }
    // f_type may be a signed type, so 0xFF534D42 can arrive sign-extended as 0xFFFFFFFFFF534D42.
    // Masking to 32 bits makes it equal to its table entry again.
    const auto type = static_cast<unsigned long>(info.f_type) & 0xFFFFFFFFul;
    return std::find(kRemote.begin(), kRemote.end(), type) != kRemote.end();
}

}  // namespace platform
