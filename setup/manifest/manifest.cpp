#include "setup/manifest/manifest.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <openssl/evp.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <memory>

#include "platform/regularfile.h"
#include "setup/menuserver/desktopentries.h"

namespace setup {

namespace fs = std::filesystem;

namespace {

// A manifest larger than this is not one Setup wrote.
constexpr std::uint64_t kMaxManifestBytes = 64u << 20;

std::vector<std::string_view> splitTabs(std::string_view line) {
    std::vector<std::string_view> fields;
    for (;;) {
        const auto tab = line.find('\t');
        fields.push_back(line.substr(0, tab));
        if (tab == std::string_view::npos) {
            return fields;
        }
        line.remove_prefix(tab + 1);
    }
}

std::optional<std::uint64_t> decimal(std::string_view text) {
    std::uint64_t value = 0;
    if (text.empty() || text.size() > 20 || (text.size() > 1 && text[0] == '0')) {
        return std::nullopt;
    }
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;  // not all digits, or beyond 64 bits
    }
    return value;
}

bool isSha256(std::string_view text) {
    return text.size() == 64 &&
           text.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

// A path a manifest line may hold: absolute, in normal form, printable.
std::optional<fs::path> recordedPath(std::string_view text) {
    if (text.empty() || text[0] != '/' || HasControlCharacter(text)) {
        return std::nullopt;
    }
    fs::path path{std::string(text)};
    if (path != path.lexically_normal()) {
        return std::nullopt;
    }
    return path;
}

std::optional<ManifestEntry> parseLine(std::string_view line) {
    const auto fields = splitTabs(line);
    ManifestEntry entry;
    std::optional<fs::path> path;
    if (fields.size() == 2 && (fields[0] == "dir" || fields[0] == "user")) {
        entry.kind = fields[0] == "dir" ? ManifestEntry::Directory : ManifestEntry::User;
        path = recordedPath(fields[1]);
    } else if (fields.size() == 3 && fields[0] == "pending" &&
               (fields[1] == "0" || fields[1] == "1")) {
        entry.kind = ManifestEntry::Pending;
        entry.existedBefore = fields[1] == "1";
        path = recordedPath(fields[2]);
    } else if (fields.size() == 4 && fields[0] == "file" && isSha256(fields[2])) {
        const auto size = decimal(fields[1]);
        if (!size) {
            return std::nullopt;
        }
        entry.size = *size;
        entry.sha256 = std::string(fields[2]);
        path = recordedPath(fields[3]);
    }
    if (!path) {
        return std::nullopt;
    }
    entry.path = *path;
    return entry;
}

std::optional<std::string> lineOf(const ManifestEntry& entry) {
    const std::string path = entry.path.string();
    if (HasControlCharacter(path) || !entry.path.is_absolute()) {
        return std::nullopt;
    }
    switch (entry.kind) {
        case ManifestEntry::File:
            return "file\t" + std::to_string(entry.size) + "\t" + entry.sha256 + "\t" + path + "\n";
        case ManifestEntry::Directory:
            return "dir\t" + path + "\n";
        case ManifestEntry::Pending:
            return std::string("pending\t") + (entry.existedBefore ? "1" : "0") + "\t" + path +
                   "\n";
        case ManifestEntry::User:
            return "user\t" + path + "\n";
    }
    return std::nullopt;
}

bool linesOf(const std::vector<ManifestEntry>& entries, std::string& text, std::string& why) {
    for (const ManifestEntry& entry : entries) {
        const auto line = lineOf(entry);
        if (!line) {
            why = "a path holds a control character: " + entry.path.string();
            return false;
        }
        text += *line;
    }
    return true;
}

bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

bool sameKind(ManifestEntry::Kind a, ManifestEntry::Kind b) {
    const auto fileLike = [](ManifestEntry::Kind k) {
        return k == ManifestEntry::File || k == ManifestEntry::Pending;
    };
    return a == b || (fileLike(a) && fileLike(b));
}

}  // namespace

const ManifestEntry* Manifest::find(const fs::path& path, ManifestEntry::Kind kind) const {
    for (const ManifestEntry& entry : entries) {
        if (entry.kind == kind && entry.path == path) {
            return &entry;
        }
    }
    return nullptr;
}

void Manifest::put(const ManifestEntry& entry) {
    std::erase_if(entries, [&](const ManifestEntry& e) {
        return e.path == entry.path && sameKind(e.kind, entry.kind);
    });
    entries.push_back(entry);
}

void Manifest::drop(const fs::path& path, ManifestEntry::Kind kind) {
    std::erase_if(entries,
                  [&](const ManifestEntry& e) { return e.path == path && e.kind == kind; });
}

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
    // OpenSSL's SHA-256 uses the processor's SHA instructions where it has them.
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> hash(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    bool good = hash && EVP_DigestInit_ex(hash.get(), EVP_sha256(), nullptr) == 1;
    std::uint64_t size = 0;
    std::vector<char> buffer(1 << 17);
    while (good) {
        const ssize_t n = ::read(fd, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            good = n == 0;
            break;
        }
        good = EVP_DigestUpdate(hash.get(), buffer.data(), static_cast<std::size_t>(n)) == 1;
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
    for (unsigned int i = 0; i < length; ++i) {
        entry.sha256 += kHex[digest[i] >> 4];
        entry.sha256 += kHex[digest[i] & 15];
    }
    return entry;
}

bool WriteManifest(const fs::path& directory, const Manifest& manifest, std::string& why) {
    std::vector<ManifestEntry> entries = manifest.entries;
    std::stable_sort(entries.begin(), entries.end(),
                     [](const ManifestEntry& a, const ManifestEntry& b) {
                         return a.kind != b.kind ? a.kind < b.kind : a.path < b.path;
                     });
    std::string text = manifest.incomplete ? "incomplete\n" : "";
    return linesOf(entries, text, why) && WriteFileAtomically(directory / kManifestName, text, why);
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
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) {
            continue;
        }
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
    Manifest manifest;
    std::string_view rest = text;
    bool first = true;
    while (!rest.empty()) {
        const auto end = rest.find('\n');
        if (end == std::string_view::npos) {
            // A line cut by a crash while it was appended: what it named was not
            // made yet, so the rest of the record still holds.
            if (manifest.incomplete) {
                break;
            }
            why = "the manifest ends in a cut line";
            return std::nullopt;
        }
        const std::string_view line = rest.substr(0, end);
        rest.remove_prefix(end + 1);
        if (first && line == "incomplete") {
            manifest.incomplete = true;
        } else if (auto entry = parseLine(line)) {
            manifest.entries.push_back(*entry);
        } else {
            why = "the manifest has a line Setup did not write: " + std::string(line);
            return std::nullopt;
        }
        first = false;
    }
    return manifest;
}

ManifestJournal::~ManifestJournal() {
    close();
}

bool ManifestJournal::start(const fs::path& directory, const Manifest& initial, std::string& why) {
    close();
    Manifest marked = initial;
    marked.incomplete = true;
    if (!WriteManifest(directory, marked, why)) {
        return false;
    }
    path_ = directory / kManifestName;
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
    if (!linesOf(entries, text, why)) {
        return false;
    }
    if (!writeAll(fd_, text) || (sync && ::fdatasync(fd_) != 0)) {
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
    for (fs::path p = path; !p.empty(); p = p.parent_path()) {
        if (!seen_.insert(p).second) {
            break;
        }
        std::error_code error;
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
