#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "setup/inf/direntry.h"
#include "setup/inf/diskentry.h"
#include "setup/inf/fileentry.h"
#include "setup/inf/pminfoentry.h"
#include "setup/inf/resolvedfileentry.h"

namespace setup {

// The section the parser is in.
enum class InfSection : std::uint16_t {
    None = 0,
    App = 1,
    Disks = 2,
    SrcDirs = 3,
    DstDirs = 4,
    Files = 5,
    PmInfo = 6,
    End = 7,
};

enum InfResult : int {
    InfLoaded = 0,
    InfNoMemory = 1,
    InfNotFound = 2,
    InfBadFormat = 3,
};

// The installation description read from SETUP.INF. Built empty; filled once by
// LoadSetupInf; afterwards only the installed directories of files change.
class SetupInf {
public:
    static constexpr std::size_t kAppNameSize = 40;
    static constexpr std::size_t kDefDirSize = 66;
    static constexpr std::size_t kGroupFileSize = 14;
    static constexpr std::size_t kGroupNameSize = 30;
    static constexpr std::size_t kMaxDisks = 15;
    static constexpr std::size_t kMaxSrcDirs = 25;
    static constexpr std::size_t kMaxDstDirs = 25;
    static constexpr std::size_t kMaxFiles = 250;
    static constexpr std::size_t kMaxPmItems = 20;

    InfSection parseState() const { return parseState_; }

    // The [App] values: empty texts, 0 and false when the file does not give them.
    const std::string& GetAppName() const { return appName_; }
    const std::string& GetDefDir() const { return defDir_; }
    std::uint16_t GetSpaceNeeded() const { return spaceNeeded_; }
    bool GetShowSubDirCreateStats() const { return showSubDirCreateStats_; }
    void GetDefPMGroup(std::string& groupFile, std::string& groupName) const;

    std::size_t GetDiskCount() const { return disks_.size(); }
    std::size_t GetSrcDirCount() const { return srcDirs_.size(); }
    std::size_t GetDstDirCount() const { return dstDirs_.size(); }
    std::size_t GetFileCount() const { return files_.size(); }
    std::size_t GetPmInfoCount() const { return pmItems_.size(); }

    // The Path of the index-th [DstDirs] entry in file order; "" past the end.
    std::string GetDstDir(std::size_t index) const;

    // The index-th [Files] entry with its disk and directories resolved; nullopt past the end.
    std::optional<ResolvedFileEntry> GetFileEntry(std::size_t index) const;

    // The first entry, in file order, whose number is `number`; null when none.
    const DiskEntry* FindDisk(std::uint16_t number) const;
    const DirEntry* FindSrcDir(std::uint16_t number) const;
    const DirEntry* FindDstDir(std::uint16_t number) const;

    // The raw records, for callers that need more than the accessors give.
    const FileEntry* file(std::size_t index) const;
    const DirEntry* dstDir(std::size_t index) const;
    const PmInfoEntry* pmItem(std::size_t index) const;

    // Records the directory the index-th file was installed in. False (and nothing
    // changes) past the end or when the directory is longer than 79 characters.
    bool SetFileInstalledDir(std::size_t index, std::string_view directory);

    // The index-th item's text and the full path of its installed file (the file's
    // installed directory, a "/" unless it already ends in "/" or "\", and the item's
    // installed file's name as [Files] spells it). Returns the item number (0 to 65,535), or -1
    // when the item names no [Files] entry, that file was not installed, or index is past the end.
    int GetPmItem(std::size_t index, std::string& itemText, std::string& path) const;

    // Frees every entry and returns to the empty store.
    void Clear() { *this = SetupInf(); }

private:
    friend class SetupInfParser;

    InfSection parseState_ = InfSection::None;
    std::string appName_;
    std::string defDir_;
    std::uint16_t spaceNeeded_ = 0;
    std::string groupFile_;
    std::string groupName_;
    bool showSubDirCreateStats_ = false;
    std::vector<DiskEntry> disks_;
    std::vector<DirEntry> srcDirs_;
    std::vector<DirEntry> dstDirs_;
    std::vector<FileEntry> files_;
    std::vector<PmInfoEntry> pmItems_;
};

// Where and why a description was refused: the line (counted from 1; 0 for the
// file as a whole) and a sentence saying what is wrong with it.
struct InfProblem {
    std::size_t line = 0;
    std::string why;
};

// Reads the first 20,480 bytes of the file at `path` and parses them into `store`.
// InfNotFound when the file cannot be opened or read; otherwise as ParseSetupInf.
// Any result but InfLoaded fills `problem` when given.
InfResult LoadSetupInf(const std::string& path, SetupInf& store, InfProblem* problem = nullptr);

// Parses SETUP.INF text (up to its first NUL) into `store`, adding to what it holds.
// Lines end at CR; the byte behind each CR is skipped. InfLoaded when "[End]" is
// reached; InfBadFormat for an unknown header, a missing "[End]", a line of more than
// 99 characters that is not a comment, a line lacking a separator its section needs,
// a name or path too long for its field, or a full table; InfNoMemory when memory
// runs out. Entries read before the failing line stay in the store. Any result
// but InfLoaded fills `problem` when given.
InfResult ParseSetupInf(std::string_view text, SetupInf& store, InfProblem* problem = nullptr);

}  // namespace setup
