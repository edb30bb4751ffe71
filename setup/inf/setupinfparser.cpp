#include "setup/inf/setupinfparser.h"

#include <fcntl.h>
#include <unistd.h>
#include <array>
#include <cerrno>
#include <new>
#include <string>
#include <utility>

#include "platform/asciitext.h"
#include "platform/regularfile.h"
#include "setup/inf/textroutines.h"

namespace setup {

namespace {

constexpr std::size_t kMaxInfBytes = 20480;

constexpr std::array<std::pair<std::string_view, InfSection>, 7> kHeaders{{
    {"[App]", InfSection::App},
    {"[Disks]", InfSection::Disks},
    {"[SrcDirs]", InfSection::SrcDirs},
    {"[DstDirs]", InfSection::DstDirs},
    {"[Files]", InfSection::Files},
    {"[PM Info]", InfSection::PmInfo},
    {"[End]", InfSection::End},
}};

// Appends `entry` when there is one and its table has room.
template <typename Entry>
bool append(std::vector<Entry>& table, std::size_t limit, std::optional<Entry> entry) {
    if (!entry || table.size() >= limit) {
        return false;
    }
    table.push_back(std::move(*entry));
    return true;
}

}  // namespace

bool SetupInfParser::takeLine(std::string_view rawLine) {
    const std::string_view line = TrimBlanks(rawLine);
    const bool tooLong = rawLine.size() > kMaxLineLength;
    if (!line.empty() && line[0] == '[') {
        return !tooLong && takeHeader(line);
    }
    if (line.empty() || line[0] == ';' || store_.parseState_ == InfSection::None) {
        return true;
    }
    return !tooLong && takeEntry(line);
}

bool SetupInfParser::takeHeader(std::string_view line) {
    store_.parseState_ = InfSection::None;
    for (const auto& [header, section] : kHeaders) {
        if (platform::equalsIgnoringCase(line, header)) {
            store_.parseState_ = section;
            return true;
        }
    }
    return false;
}

bool SetupInfParser::takeEntry(std::string_view line) {
    SetupInf& s = store_;
    switch (s.parseState_) {
        case InfSection::App:
            return takeAppKey(line);
        case InfSection::Disks:
            return append(s.disks_, SetupInf::kMaxDisks, DiskEntry::fromLine(line));
        case InfSection::SrcDirs:
            return append(s.srcDirs_, SetupInf::kMaxSrcDirs, DirEntry::fromLine(line));
        case InfSection::DstDirs:
            return append(s.dstDirs_, SetupInf::kMaxDstDirs, DirEntry::fromLine(line));
        case InfSection::Files:
            return append(s.files_, SetupInf::kMaxFiles, FileEntry::fromLine(line));
        case InfSection::PmInfo:
            return append(s.pmItems_, SetupInf::kMaxPmItems, PmInfoEntry::fromLine(line));
        case InfSection::None:
        case InfSection::End:
            break;
    }
    return true;
}

bool SetupInfParser::takeAppKey(std::string_view line) {
    const auto equals = line.find('=');
    if (equals == std::string_view::npos) {
        return true;  // no key of ours: ignored like any unknown key
    }
    const std::string_view key = line.substr(0, equals);
    const std::string_view value = line.substr(equals + 1);
    SetupInf& s = store_;
    if (platform::equalsIgnoringCase(key, "AppName")) {
        s.appName_ = std::string(CutToField(value, SetupInf::kAppNameSize));
    } else if (platform::equalsIgnoringCase(key, "DefDir")) {
        if (!FitsField(value, SetupInf::kDefDirSize)) {
            return false;
        }
        s.defDir_ = std::string(value);
    } else if (platform::equalsIgnoringCase(key, "SpaceNeeded")) {
        s.spaceNeeded_ = ParseNumber(value);
    } else if (platform::equalsIgnoringCase(key, "DefPMGroup")) {
        return takeDefPmGroup(value);
    } else if (platform::equalsIgnoringCase(key, "ShowSubDirCreateStats")) {
        s.showSubDirCreateStats_ = IsYes(value);
    }
    return true;
}

bool SetupInfParser::takeDefPmGroup(std::string_view value) {
    const auto comma = value.find(',');
    if (comma == std::string_view::npos) {
        return false;
    }
    const std::string_view groupFile = TrimBlanks(value.substr(0, comma));
    if (!FitsField(groupFile, SetupInf::kGroupFileSize)) {
        return false;
    }
    store_.groupFile_ = std::string(groupFile);
    store_.groupName_ =
        std::string(CutToField(TrimBlanks(value.substr(comma + 1)), SetupInf::kGroupNameSize));
    return true;
}

InfResult ParseSetupInf(std::string_view text, SetupInf& store) {
    text = text.substr(0, text.find('\0'));
    SetupInfParser parser(store);
    std::size_t pos = 0;
    try {
        while (!parser.finished()) {
            if (pos >= text.size()) {
                return InfBadFormat;  // the text ended before "[End]"
            }
            const auto cr = text.find('\r', pos);
            const std::size_t end = cr == std::string_view::npos ? text.size() : cr;
            if (!parser.takeLine(text.substr(pos, end - pos))) {
                return InfBadFormat;
            }
            // The line's CR and the byte behind it (the LF) are skipped.
            pos = end >= text.size() ? text.size() : end + 2;
        }
    } catch (const std::bad_alloc&) {
        return InfNoMemory;
    }
    return InfLoaded;
}

InfResult LoadSetupInf(const std::string& path, SetupInf& store) {
    std::string buffer;
    try {
        buffer.resize(kMaxInfBytes);
    } catch (const std::bad_alloc&) {
        return InfNoMemory;
    }
    // Only a regular file: a FIFO or a device in its place must not hang the installer.
    const int fd = platform::openRegularFile(path.c_str(), O_RDONLY);
    if (fd < 0) {
        return InfNotFound;
    }
    std::size_t length = 0;
    while (length < buffer.size()) {
        const ssize_t got = ::read(fd, buffer.data() + length, buffer.size() - length);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            ::close(fd);
            return InfNotFound;
        }
        if (got == 0) {
            break;
        }
        length += static_cast<std::size_t>(got);
    }
    ::close(fd);
    buffer.resize(length);
    return ParseSetupInf(buffer, store);
}

}  // namespace setup
