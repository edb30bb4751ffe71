#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace setup {

// The record of one installation, kept in its destination as
// "kronodex-setup.manifest": one line per thing setup created,
//   file <TAB> size <TAB> sha256 <TAB> absolute path
//   dir <TAB> absolute path
struct ManifestEntry {
    bool directory = false;
    std::filesystem::path path;
    std::uint64_t size = 0;
    std::string sha256;  // lower-case hex

    bool operator<(const ManifestEntry& other) const { return path < other.path; }
};

inline constexpr const char* kManifestName = "kronodex-setup.manifest";

// The entry for an existing regular file; nullopt when it cannot be read.
std::optional<ManifestEntry> DescribeFile(const std::filesystem::path& file);

// Writes the entries (sorted, one per path) atomically into `destination`.
bool WriteManifest(const std::filesystem::path& destination,
                   const std::vector<ManifestEntry>& entries, std::string& why);

// Reads `destination`'s manifest; nullopt with `why` when it is missing or a
// line is not one of the two forms.
std::optional<std::vector<ManifestEntry>> ReadManifest(const std::filesystem::path& destination,
                                                       std::string& why);

// Which of some paths (and every directory above them, up to the file system's
// root) exist at one moment; what exists later and not then was created since.
class ExistenceSnapshot {
public:
    void take(const std::filesystem::path& path);
    bool existedBefore(const std::filesystem::path& path) const { return existed_.count(path); }
    // The directories, among those taken, that exist now and did not before.
    std::vector<std::filesystem::path> createdDirectories() const;
    std::vector<std::filesystem::path> createdFiles() const;

private:
    std::set<std::filesystem::path> seen_;
    std::set<std::filesystem::path> existed_;
};

}  // namespace setup
