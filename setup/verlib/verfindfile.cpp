// VerFindFile of VER.DLL: where a file belongs and where a copy of it already is.
#include <string>
#include <vector>

#include "platform/posix/library.h"
#include "setup/verlib/fileinuse.h"
#include "setup/verlib/textbuffer.h"
#include "setup/verlib/verlib.h"
#include "setup/verlib/verpath.h"

namespace {

// The directory a shared file goes to: the system directory, or the Windows
// directory when the system directory lies on another machine.
std::string sharedDirectory(const std::string& windowsDir) {
    const auto system = platform::systemDirectory();
    return platform::isOnNetworkFileSystem(system) ? windowsDir : system.string();
}

}  // namespace

unsigned VerFindFile(unsigned flags, const char* fileName, const char* winDir, const char* appDir,
                     char* curDir, unsigned* curDirLen, char* destDir, unsigned* destDirLen) {
    // Copies first: appDir and destDir may be one buffer.
    const std::string name = fileName ? fileName : "";
    const std::string app = appDir ? appDir : "";
    const std::string windows =
        (winDir && *winDir) ? std::string(winDir) : platform::windowsDirectory().string();
    const std::string system = platform::systemDirectory().string();

    const bool shared = (flags & VFFF_ISSHAREDFILE) != 0;
    const std::string dest = shared ? sharedDirectory(windows) : app;
    const std::vector<std::string> searched = shared
                                                  ? std::vector<std::string>{dest, app}
                                                  : std::vector<std::string>{app, windows, system};

    unsigned result = 0;
    std::string current;
    if (verlib::isBareFileName(name)) {
        for (const std::string& dir : searched) {
            if (!dir.empty() && verlib::isRegularFile(verlib::joinPath(dir, name))) {
                current = dir;
                break;
            }
        }
    }
    if (!current.empty()) {
        if (!verlib::sameDirectory(current, dest)) {
            result |= VFF_CURNEDEST;
        }
        if (verlib::isFileInUse(verlib::joinPath(current, name))) {
            result |= VFF_FILEINUSE;
        }
    }
    if (curDirLen != nullptr && !verlib::putText(curDir, curDirLen, current)) {
        result |= VFF_BUFFTOOSMALL;
    }
    if (destDirLen != nullptr && !verlib::putText(destDir, destDirLen, dest)) {
        result |= VFF_BUFFTOOSMALL;
    }
    return result;
}
