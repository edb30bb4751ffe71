#include "setup/manifest/manifest.h"

#include <sys/stat.h>

#include <QCryptographicHash>
#include <QFile>
#include <fstream>
#include <map>
#include <sstream>

#include "setup/menuserver/desktopentries.h"

namespace setup {

namespace fs = std::filesystem;

std::optional<ManifestEntry> DescribeFile(const fs::path& file) {
    struct stat info {};
    if (::lstat(file.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return std::nullopt;
    }
    QFile in(QString::fromStdString(file.string()));
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!in.open(QIODevice::ReadOnly) || !hash.addData(&in)) {
        return std::nullopt;
    }
    ManifestEntry entry;
    entry.path = file;
    entry.size = static_cast<std::uint64_t>(in.size());
    entry.sha256 = hash.result().toHex().toStdString();
    return entry;
}

bool WriteManifest(const fs::path& destination, const std::vector<ManifestEntry>& entries,
                   std::string& why) {
    std::map<fs::path, ManifestEntry> unique;
    for (const ManifestEntry& entry : entries) {
        unique[entry.path] = entry;
    }
    std::string text;
    for (const auto& [path, entry] : unique) {
        if (path.string().find_first_of("\t\n") != std::string::npos) {
            continue;  // a name a line cannot hold is left out, never misread
        }
        text += entry.directory ? "dir\t" + path.string() + "\n"
                                : "file\t" + std::to_string(entry.size) + "\t" + entry.sha256 +
                                      "\t" + path.string() + "\n";
    }
    return WriteFileAtomically(destination / kManifestName, text, why);
}

std::optional<std::vector<ManifestEntry>> ReadManifest(const fs::path& destination,
                                                       std::string& why) {
    std::ifstream in(destination / kManifestName);
    if (!in) {
        why = "there is no " + std::string(kManifestName) + " in " + destination.string();
        return std::nullopt;
    }
    std::vector<ManifestEntry> entries;
    std::string line;
    while (std::getline(in, line)) {
        std::vector<std::string> fields;
        std::stringstream parts(line);
        std::string field;
        while (std::getline(parts, field, '\t')) {
            fields.push_back(field);
        }
        ManifestEntry entry;
        if (fields.size() == 2 && fields[0] == "dir") {
            entry.directory = true;
            entry.path = fields[1];
        } else if (fields.size() == 4 && fields[0] == "file" && fields[2].size() == 64 &&
                   fields[1].find_first_not_of("0123456789") == std::string::npos &&
                   !fields[1].empty()) {
            entry.size = std::stoull(fields[1]);
            entry.sha256 = fields[2];
            entry.path = fields[3];
        } else {
            why = "the manifest has a line Setup did not write: " + line;
            return std::nullopt;
        }
        entries.push_back(entry);
    }
    return entries;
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

std::vector<fs::path> ExistenceSnapshot::createdDirectories() const {
    std::vector<fs::path> created;
    for (const fs::path& p : seen_) {
        std::error_code error;
        if (!existed_.count(p) && fs::is_directory(fs::symlink_status(p, error))) {
            created.push_back(p);
        }
    }
    return created;
}

std::vector<fs::path> ExistenceSnapshot::createdFiles() const {
    std::vector<fs::path> created;
    for (const fs::path& p : seen_) {
        std::error_code error;
        if (!existed_.count(p) && fs::is_regular_file(fs::symlink_status(p, error))) {
            created.push_back(p);
        }
    }
    return created;
}

}  // namespace setup
