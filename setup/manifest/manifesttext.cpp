/*
 * Converts manifests to text and back, and edits their entries in memory. Fields are split at tabs
 * and lines at newlines, which is why both directions refuse a path with a control character. The
 * parser accepts only the forms the writer produces, and one foreign line rejects the whole text,
 * so a new kind of entry needs a change on both sides. The journal's appended lines come from the
 * same writer as a whole manifest.
 */
#include "setup/manifest/manifest.h"

#include <algorithm>
#include <charconv>
#include <string_view>

namespace setup {

namespace fs = std::filesystem;

namespace {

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

// Accepts a number only as std::to_string writes it: "0" passes, "007" and "+7" do not. The
// largest 64-bit value has 20 digits; from_chars reports a 20-digit number above it. It also stops
// quietly at a non-digit, so "12x" is caught by comparing `end`.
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
    // Entries are matched by comparing paths, so one place must have one spelling: "/a/../b" is
    // refused because its normal form is "/b".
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
    // Still unset when the first field is unknown, the number of fields is wrong, a flag or hash
    // is malformed, or the path itself was refused.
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

// On false `text` keeps the lines added before the bad entry, so it may be used only after true.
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

// A file and its pending line are two states of one thing and replace each other. A directory line
// and a user line for the same path say different things and stand side by side.
bool sameKind(ManifestEntry::Kind a, ManifestEntry::Kind b) {
    const auto fileLike = [](ManifestEntry::Kind k) {
        return k == ManifestEntry::File || k == ManifestEntry::Pending;
    };
    return a == b || (fileLike(a) && fileLike(b));
}

// The text after a path's last slash. Equal paths end in the same part, so two
// entries whose last parts differ are told apart without comparing part by part.
std::string_view lastPart(const fs::path& path) {
    const std::string_view text = path.native();
    const auto slash = text.rfind('/');
    return slash == std::string_view::npos ? text : text.substr(slash + 1);
}

}  // namespace

// The kind must match exactly: a pending file is not found as File. The pointer holds only until
// `entries` is next changed.
const ManifestEntry* Manifest::find(const fs::path& path, ManifestEntry::Kind kind) const {
    for (const ManifestEntry& entry : entries) {
        if (entry.kind == kind && entry.path == path) {
            return &entry;
        }
    }
    return nullptr;
}

// The new entry goes to the end, whatever place the old one had. `entry` must not refer to an
// element of `entries`, as the erase would move or destroy it before it is added.
void Manifest::put(const ManifestEntry& entry) {
    const std::string_view last = lastPart(entry.path);
    std::erase_if(entries, [&](const ManifestEntry& e) {
        return lastPart(e.path) == last && e.path == entry.path && sameKind(e.kind, entry.kind);
    });
    entries.push_back(entry);
}

void Manifest::drop(const fs::path& path, ManifestEntry::Kind kind) {
    std::erase_if(entries,
                  [&](const ManifestEntry& e) { return e.path == path && e.kind == kind; });
}

bool ManifestText(const Manifest& manifest, std::string& text, std::string& why) {
    // Sorts a copy, by kind in the order of the enum and then by path, so the caller's entries
    // keep their order.
    std::vector<ManifestEntry> entries = manifest.entries;
    std::stable_sort(entries.begin(), entries.end(),
                     [](const ManifestEntry& a, const ManifestEntry& b) {
                         return a.kind != b.kind ? a.kind < b.kind : a.path < b.path;
                     });
    text = manifest.incomplete ? "incomplete\n" : "";
    return linesOf(entries, text, why);
}

std::optional<Manifest> ParseManifest(std::string_view text, std::string& why) {
    Manifest manifest;
    bool first = true;
    while (!text.empty()) {
        const auto end = text.find('\n');
        if (end == std::string_view::npos) {
            // A line cut by a crash while it was appended: what it named was not
            // made yet, so the rest of the record still holds.
            if (manifest.incomplete) {
                break;
            }
            why = "the manifest ends in a cut line";
            return std::nullopt;
        }
        const std::string_view line = text.substr(0, end);
        text.remove_prefix(end + 1);
        // The mark counts only as the very first line; further down it goes to parseLine, which
        // refuses it. Empty text gives a complete manifest without entries.
        if (first && line == "incomplete") {
            manifest.incomplete = true;
        } else if (auto entry = parseLine(line)) {
            // Added as read, without `put`: a journal that named a file as pending and later as
            // written yields both entries, in the order of the lines.
            manifest.entries.push_back(*entry);
        } else {
            why = "the manifest has a line Setup did not write: " + std::string(line);
            return std::nullopt;
        }
        first = false;
    }
    return manifest;
}

}  // namespace setup
