// VerInstallFile of VER.DLL: expand, compare versions, replace.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "setup/lzlib/lzexpand.h"
#include "setup/verlib/fileinuse.h"
#include "setup/verlib/installerrors.h"
#include "setup/verlib/textbuffer.h"
#include "setup/verlib/verlib.h"
#include "setup/verlib/verpath.h"
#include "setup/verlib/versioncompare.h"

namespace {

constexpr char kTempPrefix[] = "~ver";
constexpr std::size_t kTempNameLength = 10;  // "~ver" and mkstemp's six characters

// Guards the unlink of a name found in the caller's buffer: only names of the form made by
// expandToTemp pass. "~verAb12Cd" does, "~ver.txt" is too short, and "~ver/../ab" has the right
// length but contains separators.
bool isTempName(std::string_view name) {
    return name.size() == kTempNameLength && name.starts_with(kTempPrefix) &&
           verlib::isBareFileName(name);
}

// Programs and libraries must stay executable once installed; other files are data.
mode_t modeForContent(int fd) {
    // pread leaves the file position alone. A file shorter than four bytes fails the size test and
    // counts as data.
    unsigned char head[4] = {};
    const bool program =
        ::pread(fd, head, sizeof head, 0) == sizeof head && (std::memcmp(head,
                                                                         "\x7F"
                                                                         "ELF",
                                                                         4) == 0 ||
                                                             std::memcmp(head, "#!", 2) == 0);
    // The umask can be read only by setting it, so it is put back at once. It has to be applied by
    // hand because fchmod ignores it: with 077, 0755 becomes 0700.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return (program ? 0755 : 0644) & ~mask;
}

// Write protection as a read-only attribute: no write bit, or writes refused.
bool isWriteProtected(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        return false;
    }
    // The mode bits are tested before access because root passes access even on a file of mode
    // 0444.
    if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
        return true;
    }
    return ::access(path.c_str(), W_OK) != 0 &&
           (errno == EACCES || errno == EROFS || errno == EPERM);
}

// Exactly one outcome is filled in: error bits with an empty name, or zero bits with the bare name
// of a file that the caller must now rename or remove.
struct Expansion {
    std::uint32_t bits = 0;  // nonzero: failed, nothing left behind
    std::string tempName;
};

// Expands `source` into a new temporary file in `dir`.
Expansion expandToTemp(const std::string& source, const std::string& dir, bool deferred) {
    Expansion out;
    const int in = LZOpenFile(source.c_str(), nullptr, OF_READ);
    if (in < 0) {
        out.bits = in == LZERROR_GLOBALLOC ? VIF_OUTOFMEMORY : VIF_CANNOTREADSRC;
        return out;
    }
    // The temporary file is made in the destination directory because rename cannot cross file
    // systems. mkostemp overwrites the X characters in place, so the string must be writable.
    std::string temp = verlib::joinPath(dir, std::string(kTempPrefix) + "XXXXXX");
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) {
        out.bits = verlib::errnoBits(errno) | VIF_CANNOTCREATE;
        LZClose(in);
        return out;
    }
    const long copied = CopyLZFile(in, fd);
    // Saved before LZClose, which may change errno.
    const int copyErrno = errno;
    LZClose(in);
    // A deferred copy is synced by the caller with the others; its writeback starts now.
    bool ok =
        copied >= 0 && ::fchmod(fd, modeForContent(fd)) == 0 &&
        (deferred ? ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE) == 0 : ::fdatasync(fd) == 0);
    // The && chain stops at the first step that fails, so errno still belongs to that step.
    const int syncErrno = errno;
    // close stands first so that it runs even when an earlier step has failed.
    ok = ::close(fd) == 0 && ok;
    if (!ok) {
        ::unlink(temp.c_str());
        // Errors on the reading side are reported as a bad source; the rest are put down to the
        // destination. There ENOSPC gives 0x100 | 0x800 = 0x900.
        if (copied == LZERROR_READ || copied == LZERROR_BADINHANDLE) {
            out.bits = VIF_CANNOTREADSRC;
        } else if (copied == LZERROR_GLOBALLOC) {
            out.bits = VIF_OUTOFMEMORY;
        } else {
            out.bits = verlib::errnoBits(copied < 0 ? copyErrno : syncErrno) | VIF_CANNOTCREATE;
        }
        return out;
    }
    out.tempName = temp.substr(temp.size() - kTempNameLength);
    return out;
}

// Leaves the temporary file for the caller, or removes it when its name does not fit.
std::uint32_t leaveTemp(std::uint32_t bits, const std::string& dir, const std::string& tempName,
                        char* tmpFile, unsigned* tmpFileLen) {
    // The name needs 11 bytes with its NUL. If the caller cannot learn the name, nobody could
    // clean the file up, so it is removed, while the bits that say why the install stopped are
    // kept.
    if (verlib::putText(tmpFile, tmpFileLen, tempName)) {
        return bits | VIF_TEMPFILE;
    }
    ::unlink(verlib::joinPath(dir, tempName).c_str());
    return bits | VIF_BUFFTOOSMALL;
}

// The bits for a rename that failed with `error`: what stands in the way cannot be
// removed (a directory), or the rename itself failed.
std::uint32_t renameBits(int error) {
    if (error == EISDIR || error == ENOTEMPTY || error == EEXIST) {
        return VIF_CANNOTDELETE;
    }
    return verlib::errnoBits(error) | VIF_CANNOTRENAME;
}

}  // namespace

std::uint32_t VerInstallFile(unsigned flags, const char* srcFileName, const char* destFileName,
                             const char* srcDir, const char* destDir, const char* curDir,
                             char* tmpFile, unsigned* tmpFileLen) {
    const std::string srcName = srcFileName ? srcFileName : "";
    const std::string destName = destFileName ? destFileName : "";
    if (!verlib::isBareFileName(srcName)) {
        return VIF_CANNOTREADSRC;
    }
    if (!verlib::isBareFileName(destName) || destDir == nullptr) {
        return VIF_CANNOTCREATE;
    }
    const std::string dir = verlib::posixPath(destDir);
    const std::string target = verlib::joinPath(dir, destName);
    const std::string current =
        (curDir && *curDir) ? verlib::joinPath(curDir, destName) : std::string();

    // A temporary file named by a previous call for the same file is replaced.
    if (tmpFile != nullptr && tmpFileLen != nullptr && *tmpFileLen > 0 &&
        std::memchr(tmpFile, 0, *tmpFileLen) != nullptr && isTempName(tmpFile)) {
        ::unlink(verlib::joinPath(dir, tmpFile).c_str());
        tmpFile[0] = '\0';
    }

    const bool deferred = (flags & VIFF_DEFERRENAME) != 0;
    const Expansion expansion =
        expandToTemp(verlib::joinPath(srcDir ? srcDir : "", srcName), dir, deferred);
    if (expansion.bits != 0) {
        return expansion.bits;
    }
    const std::string temp = verlib::joinPath(dir, expansion.tempName);

    std::uint32_t bits = 0;
    // Each name is looked at once: the version check only reads, so what the
    // target was before it still holds for the checks that follow.
    const bool currentIsFile = !current.empty() && verlib::isRegularFile(current);
    std::optional<bool> targetIsFile;
    if ((flags & VIFF_FORCEINSTALL) == 0) {
        if (!currentIsFile) {
            targetIsFile = verlib::isRegularFile(target);
        }
        if (currentIsFile || *targetIsFile) {
            bits = verlib::compareVersionFiles(currentIsFile ? current : target, temp);
            if (bits != 0) {
                return leaveTemp(bits, dir, expansion.tempName, tmpFile, tmpFileLen);
            }
        }
    }
    if (targetIsFile.value_or(false) || (!targetIsFile && verlib::isRegularFile(target))) {
        if (isWriteProtected(target)) {
            bits |= VIF_WRITEPROT;
        }
        if (verlib::isFileInUse(target)) {
            bits |= VIF_FILEINUSE;
        }
        if (bits != 0) {
            return leaveTemp(bits, dir, expansion.tempName, tmpFile, tmpFileLen);
        }
    }
    if (deferred) {
        return leaveTemp(0, dir, expansion.tempName, tmpFile, tmpFileLen);
    }
    if (::rename(temp.c_str(), target.c_str()) != 0) {
        return leaveTemp(renameBits(errno), dir, expansion.tempName, tmpFile, tmpFileLen);
    }
    if (tmpFile != nullptr && tmpFileLen != nullptr && *tmpFileLen > 0) {
        tmpFile[0] = '\0';
    }
    if (!current.empty() && (flags & VIFF_DONTDELETEOLD) == 0 && verlib::isRegularFile(current) &&
        !verlib::sameDirectory(verlib::posixPath(curDir), dir) && ::unlink(current.c_str()) != 0) {
        bits |= VIF_CANNOTDELETECUR;
    }
    return bits;
}
