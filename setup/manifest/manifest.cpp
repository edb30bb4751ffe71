/*
 * Keeps an installation's record on disk and compares files and directories with an earlier state.
 * WriteManifest and ReadManifest carry the text that ManifestText and ParseManifest make and
 * parse. ManifestJournal writes the whole record marked incomplete, then holds a descriptor open
 * so that later entries are appended to that same file. DescribeFile measures a file's size and
 * digest, which an uninstall compares with the record. ExistenceSnapshot has to be taken before
 * anything is made, because its lists compare that moment with the disk at the time of the call.
 */
#include "setup/manifest/manifest.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <openssl/evp.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "platform/fileio.h"
#include "platform/regularfile.h"
#include "setup/menuserver/desktopentries.h"

namespace setup {

namespace fs = std::filesystem;

namespace {

// A manifest larger than this is not one Setup wrote.
constexpr std::uint64_t kMaxManifestBytes = 64u << 20;

}  // namespace

fs::path CanonicalPath(const fs::path& path) {
    std::error_code error;
    fs::path canonical = fs::weakly_canonical(path, error);
    // When links cannot be resolved, for example in a link loop, the path is only tidied as text
    // and any link in it stays.
    if (error) {
        canonical = path.lexically_normal();
    }
    // "dir/" and "dir/." are "dir".
    return canonical.has_filename() || canonical == canonical.root_path() ? canonical
                                                                          : canonical.parent_path();
}

std::optional<ManifestEntry> DescribeFile(const fs::path& file) {
    // O_NOFOLLOW makes the open fail on a link, so its target is never hashed in its place.
    const int fd = platform::openRegularFile(file.c_str(), O_RDONLY | O_NOFOLLOW);
    if (fd < 0) {
        return std::nullopt;
    }
    // OpenSSL's SHA-256 uses the processor's SHA instructions where it has them.
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> hash(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    // A failure clears `good` instead of returning, so that every path from here on reaches the
    // close.
    bool good = hash && EVP_DigestInit_ex(hash.get(), EVP_sha256(), nullptr) == 1;
    std::uint64_t size = 0;
    std::vector<char> buffer(1 << 17);
    while (good) {
        const ssize_t n = platform::readSome(fd, buffer.data(), buffer.size());
        // Zero is the end of the file and keeps the result; a negative count is a read error and
        // discards it.
        if (n <= 0) {
            good = n == 0;
            break;
        }
        good = EVP_DigestUpdate(hash.get(), buffer.data(), static_cast<std::size_t>(n)) == 1;
        // The size is counted from the bytes hashed, so size and digest describe the same content
        // even if the file grows meanwhile.
        size += static_cast<std::uint64_t>(n);
    }
    ::close(fd);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (!good || EVP_DigestFinal_ex(hash.get(), digest, &length) != 1) {
        return std::nullopt;
    }
    static constexpr char kHex[] = "0123456789abcdef";
    ManifestEntry entry;
    entry.path = file;
    entry.size = size;
    // High half of the byte first: 0xa7 becomes "a7", and the 32 bytes of a SHA-256 become 64
    // characters.
    for (unsigned int i = 0; i < length; ++i) {
        entry.sha256 += kHex[digest[i] >> 4];
        entry.sha256 += kHex[digest[i] & 15];
    }
    return entry;
}

bool WriteManifest(const fs::path& directory, const Manifest& manifest, std::string& why) {
    std::string text;
    // The text is made first, so a manifest with a path that cannot be written leaves the file on
    // disk untouched.
    return ManifestText(manifest, text, why) &&
           WriteFileAtomically(directory / kManifestName, text, why);
}

std::optional<Manifest> ReadManifest(const fs::path& directory, std::string& why) {
    const fs::path path = directory / kManifestName;
    const int fd = platform::openRegularFile(path.c_str(), O_RDONLY | O_NOFOLLOW);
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
        // Tested after the append, so the text can pass the limit by at most one buffer before
        // reading stops.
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

// Works on a copy, so the caller's manifest keeps its own `incomplete` value. A journal already
// open is closed first.
bool ManifestJournal::start(const fs::path& directory, const Manifest& initial, std::string& why) {
    close();
    Manifest marked = initial;
    marked.incomplete = true;
    if (!WriteManifest(directory, marked, why)) {
        return false;
    }
    path_ = directory / kManifestName;
    // Opened after WriteManifest, which renames a new file into place: a descriptor taken earlier
    // would append to the file that was replaced.
    fd_ = ::open(path_.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC | O_NOFOLLOW);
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
    // The false leaves out the "incomplete" line, which ParseManifest accepts at the very top and
    // nowhere else. All lines are made before the write, so one bad path keeps the whole batch
    // out.
    if (!ManifestText(Manifest{false, entries}, text, why)) {
        return false;
    }
    if (!platform::writeAll(fd_, text).ok() || (sync && ::fdatasync(fd_) != 0)) {
        why = "cannot write " + path_.string() + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

void ManifestJournal::close() {
    if (fd_ >= 0) {
        ::close(fd_);
        // Makes a second close harmless and turns started() false.
        fd_ = -1;
    }
}

void ExistenceSnapshot::take(const fs::path& path) {
    for (fs::path p = path; !p.empty(); p = p.parent_path()) {
        // A path already seen had its parents walked too, so the walk can stop. After /a/b/c,
        // taking /a/b/d looks at d and ends at /a/b.
        if (!seen_.insert(p).second) {
            break;
        }
        std::error_code error;
        // The link itself is examined, so a link with no target still counts as something that
        // existed.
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
    // The set is in path order, so a directory comes before what is inside it.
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
        // Looked up now, not when the snapshot was taken. A link to a directory does not count as
        // one.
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
