/*
 * Keeps manifests on disk and gathers the facts they record. Writing turns a manifest into text
 * and replaces the old file by rename; reading loads the whole file, within a size limit, before
 * parsing it. The journal builds on the same writer: `start` puts a whole manifest in place and
 * keeps a descriptor on it, to which `append` adds lines. The existence snapshot stands apart: its
 * `take` calls must come before the paths are made, since its later answers compare that moment
 * with the present.
 */
#include "setup/manifest/manifest.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <openssl/evp.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <random>

#include "platform/fileio.h"
#include "platform/regularfile.h"
#include "setup/menuserver/desktopentries.h"

namespace setup {

namespace fs = std::filesystem;

namespace {

// A manifest larger than this is not one Setup wrote.
constexpr std::uint64_t kMaxManifestBytes = 64u << 20;

}  // namespace

// When the links cannot be resolved (a loop of links, say), the path is only tidied as text. The
// root has no file name either, hence its own test: "/opt/x/" becomes "/opt/x", but "/" stays "/".
fs::path CanonicalPath(const fs::path& path) {
    std::error_code error;
    fs::path canonical = fs::weakly_canonical(path, error);
    if (error) {
        canonical = path.lexically_normal();
    }
    // "dir/" and "dir/." are "dir".
    return canonical.has_filename() || canonical == canonical.root_path() ? canonical
                                                                          : canonical.parent_path();
}

std::optional<ManifestEntry> DescribeFile(const fs::path& file) {
    const int fd = platform::openRegularFile(file.c_str(), O_RDONLY | O_NOFOLLOW);
    if (fd < 0) {
        return std::nullopt;
    }
    auto entry = DescribeOpenFile(fd, file);
    ::close(fd);
    return entry;
}

std::optional<ManifestEntry> DescribeOpenFile(int fd, const fs::path& path) {
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        return std::nullopt;
    }
    // OpenSSL's SHA-256 uses the processor's SHA instructions where it has them.
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> hash(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    bool good = hash && EVP_DigestInit_ex(hash.get(), EVP_sha256(), nullptr) == 1;
    std::uint64_t size = 0;
    std::vector<char> buffer(1 << 17);
    while (good) {
        // `size` is both the read offset and the count of bytes hashed, so the recorded size and
        // hash describe the same bytes even if the file grows meanwhile. Zero is the end of the
        // file; a negative result fails the whole description.
        const ssize_t n =
            platform::preadSome(fd, buffer.data(), buffer.size(), static_cast<off_t>(size));
        if (n <= 0) {
            good = n == 0;
            break;
        }
        good = EVP_DigestUpdate(hash.get(), buffer.data(), static_cast<std::size_t>(n)) == 1;
        size += static_cast<std::uint64_t>(n);
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (!good || EVP_DigestFinal_ex(hash.get(), digest, &length) != 1) {
        return std::nullopt;
    }
    static constexpr char kHex[] = "0123456789abcdef";
    ManifestEntry entry;
    entry.path = path;
    entry.size = size;
    for (unsigned int i = 0; i < length; ++i) {
        entry.sha256 += kHex[digest[i] >> 4];
        entry.sha256 += kHex[digest[i] & 15];
    }
    return entry;
}

// Prefix and six-character tail mirror the names WriteFileAtomicallyAt makes, so the two must
// change together. ".Ver.DLL.a1B2c3" is 9 + 6 characters and matches; which characters the tail
// holds is not looked at.
bool IsSetupTemporary(std::string_view name) {
    for (const char* file : {kManifestName, "Ver.DLL", "LZExpand.DLL"}) {
        const std::string prefix = "." + std::string(file) + ".";
        if (name.size() == prefix.size() + 6 && name.substr(0, prefix.size()) == prefix) {
            return true;
        }
    }
    return false;
}

bool WriteFileAtomicallyAt(int folderFd, const std::string& name, std::string_view bytes,
                           const std::string& shown, std::string& why) {
    static constexpr char kLetters[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device random;
    std::string temporary;
    int fd = -1;
    // Only a name already taken leads to another try; a different error ends the loop with errno
    // still set for the message.
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temporary = "." + name + ".";
        for (int i = 0; i < 6; ++i) {
            temporary += kLetters[random() % (sizeof kLetters - 1)];
        }
        fd = ::openat(folderFd, temporary.c_str(),
                      O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd < 0 && errno != EEXIST) {
            break;
        }
    }
    if (fd < 0) {
        why = "cannot write in the folder of " + shown + ": " + std::strerror(errno);
        return false;
    }
    // The umask can cut down the mode given to openat; fchmod sets 0644 regardless.
    bool written = ::fchmod(fd, 0644) == 0 && platform::writeAll(fd, bytes).ok();
    // The data has to be on the disk before the rename, or a power cut could leave the final name
    // on an empty or partial file.
    written = written && ::fdatasync(fd) == 0;
    // Closing may change errno, so the cause of a failed write is kept first; a failed rename
    // reports its own errno.
    const int savedErrno = errno;
    ::close(fd);
    if (!written || ::renameat(folderFd, temporary.c_str(), folderFd, name.c_str()) != 0) {
        why = "cannot write " + shown + ": " + std::strerror(written ? errno : savedErrno);
        ::unlinkat(folderFd, temporary.c_str(), 0);
        return false;
    }
    ::fsync(folderFd);
    return true;
}

bool WriteManifest(const fs::path& directory, const Manifest& manifest, std::string& why) {
    const int folder = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder < 0) {
        why = "cannot open " + directory.string() + ": " + std::strerror(errno);
        return false;
    }
    const bool written = WriteManifestAt(folder, directory, manifest, why);
    ::close(folder);
    return written;
}

// The text is made before the folder is touched, so a path that cannot be recorded leaves the
// manifest already there as it was.
bool WriteManifestAt(int folderFd, const fs::path& directory, const Manifest& manifest,
                     std::string& why) {
    std::string text;
    return ManifestText(manifest, text, why) &&
           WriteFileAtomicallyAt(folderFd, kManifestName, text,
                                 (directory / kManifestName).string(), why);
}

std::optional<Manifest> ReadManifest(const fs::path& directory, std::string& why) {
    const int folder = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) {
        why = "there is no " + std::string(kManifestName) + " in " + directory.string();
        return std::nullopt;
    }
    auto manifest = ReadManifestAt(folder, directory, why);
    ::close(folder);
    return manifest;
}

std::optional<Manifest> ReadManifestAt(int folderFd, const fs::path& directory, std::string& why) {
    const fs::path path = directory / kManifestName;
    // O_NONBLOCK keeps the open from waiting for a writer when a FIFO bears this name; the fstat
    // below then turns away what is not a regular file.
    int fd = ::openat(folderFd, kManifestName, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    struct stat info {};
    if (fd >= 0 && (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))) {
        ::close(fd);
        fd = -1;
    }
    if (fd < 0) {
        why = "there is no " + std::string(kManifestName) + " in " + directory.string();
        return std::nullopt;
    }
    std::string text;
    char buffer[1 << 16];
    bool readable = true;
    for (;;) {
        const ssize_t n = platform::readSome(fd, buffer, sizeof buffer);
        if (n <= 0) {
            readable = n == 0;
            break;
        }
        text.append(buffer, static_cast<std::size_t>(n));
        if (text.size() > kMaxManifestBytes) {
            readable = false;
            break;
        }
    }
    ::close(fd);
    if (!readable) {
        why = "cannot read " + path.string();
        return std::nullopt;
    }
    return ParseManifest(text, why);
}

ManifestJournal::~ManifestJournal() {
    close();
}

// The descriptor is opened after the write because the rename puts a new file under the name; one
// opened earlier would append to the replaced file. On false the journal is left closed, and
// `append` refuses.
bool ManifestJournal::start(int folderFd, const fs::path& directory, const Manifest& initial,
                            std::string& why) {
    close();
    Manifest marked = initial;
    marked.incomplete = true;
    if (!WriteManifestAt(folderFd, directory, marked, why)) {
        return false;
    }
    path_ = directory / kManifestName;
    fd_ = ::openat(folderFd, kManifestName, O_WRONLY | O_APPEND | O_CLOEXEC | O_NOFOLLOW);
    if (fd_ < 0) {
        why = "cannot open " + path_.string() + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

bool ManifestJournal::append(const std::vector<ManifestEntry>& entries, bool sync,
                             std::string& why) {
    if (fd_ < 0) {
        why = "the manifest is not open";
        return false;
    }
    std::string text;
    // The false leaves out the "incomplete" line: `start` has already written it, and the parser
    // accepts it only as the first line.
    if (!ManifestText(Manifest{false, entries}, text, why)) {
        return false;
    }
    // Lines appended without `sync` may still be lost in a power cut until a later synced call,
    // which flushes them too.
    if (!platform::writeAll(fd_, text).ok() || (sync && ::fdatasync(fd_) != 0)) {
        why = "cannot write " + path_.string() + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

void ManifestJournal::close() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

void ExistenceSnapshot::take(const fs::path& path) {
    // Climbs towards the root and stops at a path met before, since the walk that added it noted
    // its parents too. The first answer stays: after "/opt/x/a", taking "/opt/x/b" looks at
    // "/opt/x/b" alone, even if "/opt/x" was made in between.
    for (fs::path p = path; !p.empty(); p = p.parent_path()) {
        if (!seen_.insert(p).second) {
            break;
        }
        std::error_code error;
        // The link itself is asked about, not its target, so a dangling link counts as existing.
        if (fs::exists(fs::symlink_status(p, error))) {
            existed_.insert(p);
        }
        if (p == p.root_path()) {
            break;
        }
    }
}

std::vector<fs::path> ExistenceSnapshot::absentBefore() const {
    std::vector<fs::path> absent;
    // The set's order puts a directory before what lies in it, and both created lists keep that
    // order.
    for (const fs::path& p : seen_) {
        if (!existed_.count(p)) {
            absent.push_back(p);
        }
    }
    return absent;
}

std::vector<fs::path> ExistenceSnapshot::createdDirectories() const {
    std::vector<fs::path> created;
    for (const fs::path& p : absentBefore()) {
        std::error_code error;
        if (fs::is_directory(fs::symlink_status(p, error))) {
            created.push_back(p);
        }
    }
    return created;
}

std::vector<fs::path> ExistenceSnapshot::createdFiles() const {
    std::vector<fs::path> created;
    for (const fs::path& p : absentBefore()) {
        std::error_code error;
        if (fs::is_regular_file(fs::symlink_status(p, error))) {
            created.push_back(p);
        }
    }
    return created;
}

}  // namespace setup
