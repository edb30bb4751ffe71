/*
 * Turns the text of SETUP.INF into a filled SetupInf. LoadSetupInf reads a bounded buffer from the
 * file, and ParseSetupInf cuts it into lines and hands them one at a time to a SetupInfParser,
 * whose takeLine passes headers to takeHeader and other lines to takeEntry. The current section
 * lives in the store as parseState_, so the meaning of a line depends on the last header. A
 * refusal leaves its reason in why_ and travels back as false, which ends the parse at that line.
 */
#include "setup/inf/setupinfparser.h"

#include <fcntl.h>
#include <unistd.h>
#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <new>
#include <string>
#include <utility>

#include "platform/asciitext.h"
#include "platform/fileio.h"
#include "platform/regularfile.h"
#include "setup/inf/textroutines.h"

namespace setup {

namespace {

constexpr std::size_t kMaxInfBytes = 20480;

// Read in both directions: takeHeader goes from text to section, headerOf from section to text for
// messages. None has no row, so headerOf gives an empty text for it.
constexpr std::array<std::pair<std::string_view, InfSection>, 7> kHeaders{{
    {"[App]", InfSection::App},
    {"[Disks]", InfSection::Disks},
    {"[SrcDirs]", InfSection::SrcDirs},
    {"[DstDirs]", InfSection::DstDirs},
    {"[Files]", InfSection::Files},
    {"[PM Info]", InfSection::PmInfo},
    {"[End]", InfSection::End},
}};

constexpr std::string_view kDirectoryForm = "\"number=path\" with a path of at most 79 characters";

// `text` fit for one line of a message: control bytes written as \xNN, so a
// hostile file can neither break the line nor send the terminal a command.
std::string printable(std::string_view text) {
    std::string out;
    for (const char c : text) {
        // Without the cast, a byte from 0x80 up could be negative where char is signed, and would
        // be taken for a control byte. Byte 0x1b becomes \x1b: the high half is 1, the low half
        // 11, which is "b".
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f) {
            static constexpr char kHex[] = "0123456789abcdef";
            out += "\\x";
            out += kHex[byte >> 4];
            out += kHex[byte & 15];
        } else {
            out += c;
        }
    }
    return out;
}

// The header of a section, as the file writes it.
std::string_view headerOf(InfSection section) {
    for (const auto& [header, each] : kHeaders) {
        if (each == section) {
            return header;
        }
    }
    return "";
}

}  // namespace

// Returns false so that a caller can record the reason and refuse the line in one statement.
bool SetupInfParser::refuse(std::string why) {
    why_ = std::move(why);
    return false;
}

// Appends `entry` when there is one and its table has room; `form` is what a
// line of the section holds, for the reason of a refusal.
template <typename Entry>
bool SetupInfParser::append(std::vector<Entry>& table, std::size_t limit,
                            std::optional<Entry> entry, std::string_view form) {
    const std::string section(headerOf(store_.parseState_));
    // Tested before the table's size, so a malformed line is reported as such even when the table
    // is full.
    if (!entry) {
        return refuse("not an entry of " + section + ", which holds " + std::string(form));
    }
    // With a limit of 15, the fifteenth entry finds 14 in the table and is taken; the sixteenth
    // finds 15 and is refused.
    if (table.size() >= limit) {
        return refuse(section + " holds more than " + std::to_string(limit) + " entries");
    }
    // Directory and file entries have a `line` member and get the current line number; disk and
    // menu item entries have none, and the compile-time test lets one template serve them all.
    if constexpr (requires { entry->line; }) {
        entry->line = line_;
    }
    table.push_back(std::move(*entry));
    return true;
}

bool SetupInfParser::takeLine(std::string_view rawLine) {
    const std::string_view line = TrimBlanks(rawLine);
    // Blank lines, comments and everything before the first header are accepted here, ahead of the
    // length check, so they may be of any length.
    const bool isText = line.empty() || line[0] == ';' ||
                        (line[0] != '[' && store_.parseState_ == InfSection::None);
    if (isText) {
        return true;
    }
    // The length is that of the untrimmed line, so blanks around it count: 90 characters followed
    // by 15 blanks make 105 and are refused.
    const bool taken =
        rawLine.size() > kMaxLineLength
            ? refuse("the line is longer than " + std::to_string(kMaxLineLength) + " characters")
        : line[0] == '[' ? takeHeader(line)
                         : takeEntry(line);
    // Lines are cut at CR, so a file with LF alone arrives as one long line and fails for a reason
    // that would mislead; an LF inside the line gives the real cause away.
    if (!taken && rawLine.find('\n') != std::string_view::npos) {
        why_ += " (lines end in CR LF; this file's lines end in LF alone)";
    }
    return taken;
}

bool SetupInfParser::takeHeader(std::string_view line) {
    // Reset first, so that after an unknown header the store does not still claim the previous
    // section.
    store_.parseState_ = InfSection::None;
    for (const auto& [header, section] : kHeaders) {
        // The whole trimmed line has to match: "[files]" is accepted, "[Files] x" is not.
        if (platform::equalsIgnoringCase(line, header)) {
            store_.parseState_ = section;
            return true;
        }
    }
    return refuse("the header " + printable(line) +
                  " is none of [App], [Disks], [SrcDirs], [DstDirs], [Files], [PM Info], [End]");
}

bool SetupInfParser::takeEntry(std::string_view line) {
    SetupInf& s = store_;
    switch (s.parseState_) {
        case InfSection::App:
            return takeAppKey(line);
        case InfSection::Disks:
            return append(s.disks_, SetupInf::kMaxDisks, DiskEntry::fromLine(line),
                          "\"number=label\"");
        case InfSection::SrcDirs:
            return append(s.srcDirs_, SetupInf::kMaxSrcDirs, DirEntry::fromLine(line),
                          kDirectoryForm);
        case InfSection::DstDirs:
            return append(s.dstDirs_, SetupInf::kMaxDstDirs, DirEntry::fromLine(line),
                          kDirectoryForm);
        case InfSection::Files:
            return append(s.files_, SetupInf::kMaxFiles, FileEntry::fromLine(line),
                          "\"name, disk - directory: file, directory: file, shared\" with "
                          "file names of 1 to 13 characters");
        case InfSection::PmInfo:
            return append(s.pmItems_, SetupInf::kMaxPmItems, PmInfoEntry::fromLine(line),
                          "\"file, item text\" with a file name of 1 to 13 characters");
        // Lines before the first header never get this far, as takeLine passes over them.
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
    // The key is taken as it stands up to the first "=", without trimming, and the value may
    // itself contain "=". When a key is repeated, the later value replaces the earlier one.
    const std::string_view key = line.substr(0, equals);
    const std::string_view value = line.substr(equals + 1);
    SetupInf& s = store_;
    if (platform::equalsIgnoringCase(key, "AppName")) {
        s.appName_ = std::string(CutToField(value, SetupInf::kAppNameSize));
    } else if (platform::equalsIgnoringCase(key, "DefDir")) {
        // Refused instead of cut like AppName: a shortened title is still readable, but a
        // shortened path would name another directory.
        if (!FitsField(value, SetupInf::kDefDirSize)) {
            return refuse("DefDir is longer than " + std::to_string(SetupInf::kDefDirSize - 1) +
                          " characters");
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
    // The first comma separates, so the title may contain more: "MAIN.GRP, Tools, Extra" gives the
    // file MAIN.GRP and the title "Tools, Extra". An overlong title is cut, an overlong file name
    // refused.
    const auto comma = value.find(',');
    if (comma == std::string_view::npos) {
        return refuse("DefPMGroup needs a group file, a comma and the group's title");
    }
    const std::string_view groupFile = TrimBlanks(value.substr(0, comma));
    if (!FitsField(groupFile, SetupInf::kGroupFileSize)) {
        return refuse("the group file of DefPMGroup is longer than " +
                      std::to_string(SetupInf::kGroupFileSize - 1) + " characters");
    }
    store_.groupFile_ = std::string(groupFile);
    store_.groupName_ =
        std::string(CutToField(TrimBlanks(value.substr(comma + 1)), SetupInf::kGroupNameSize));
    return true;
}

InfResult ParseSetupInf(std::string_view text, SetupInf& store, InfProblem* problem) {
    // Without a NUL this is npos, and the substr below then keeps the whole text.
    const std::size_t nul = text.find('\0');
    text = text.substr(0, nul);
    SetupInfParser parser(store);
    std::size_t pos = 0, line = 0;
    const auto fail = [&](InfResult result, std::size_t at, std::string why) {
        if (problem) {
            *problem = {at, std::move(why)};
        }
        return result;
    };
    try {
        while (!parser.finished()) {
            // When a CR is the last byte, pos ends up one past the end of the text; testing with
            // >= here keeps substr from throwing on it.
            if (pos >= text.size()) {
                if (nul != std::string_view::npos) {
                    // On the line that ended last, or on a line of its own behind it.
                    const bool ownLine = text.empty() || text.ends_with("\r\n");
                    return fail(InfBadFormat, line + (ownLine ? 1 : 0),
                                "a NUL byte ends the text here, before its [End] line");
                }
                return fail(InfBadFormat, line, "the text ends without an [End] line");
            }
            ++line;
            const auto cr = text.find('\r', pos);
            // A last line without a CR runs to the end of the text. Otherwise the next line starts
            // two bytes on: in "[App]" CR LF "X", the CR is at 5 and X is read from 7.
            const std::size_t end = cr == std::string_view::npos ? text.size() : cr;
            // Has to come before takeLine, since the entries it adds are stamped with this number.
            parser.atLine(line);
            if (!parser.takeLine(text.substr(pos, end - pos))) {
                return fail(InfBadFormat, line, parser.why());
            }
            // The line's CR and the byte behind it (the LF) are skipped.
            pos = end >= text.size() ? text.size() : end + 2;
        }
    } catch (const std::bad_alloc&) {
        return fail(InfNoMemory, line, "no memory is left to hold the description");
    }
    return InfLoaded;
}

InfResult LoadSetupInf(const std::string& path, SetupInf& store, InfProblem* problem) {
    const auto fail = [&](InfResult result, std::string why) {
        if (problem) {
            *problem = {0, std::move(why)};
        }
        return result;
    };
    std::string buffer;
    try {
        buffer.resize(kMaxInfBytes + 1);  // one byte more tells a longer file
    } catch (const std::bad_alloc&) {
        return fail(InfNoMemory, "no memory is left to read it");
    }
    // Only a regular file: a FIFO or a device in its place must not hang the installer.
    const int fd = platform::openRegularFile(path.c_str(), O_RDONLY);
    if (fd < 0) {
        return fail(InfNotFound, errno == EINVAL
                                     ? std::string("it is not a regular file")
                                     : std::string("cannot open it: ") + std::strerror(errno));
    }
    const platform::Transfer got = platform::readAll(fd, buffer.data(), buffer.size());
    ::close(fd);
    if (!got.ok()) {
        return fail(InfNotFound, std::string("cannot read it: ") + std::strerror(got.error));
    }
    const std::size_t length = got.bytes;
    // A file of exactly 20,480 bytes is not cut; from 20,481 on, the extra byte is filled and this
    // is true.
    const bool cut = length > kMaxInfBytes;
    // Drops the extra byte, which served only to detect a longer file, and the unused tail of the
    // buffer, whose zero bytes would otherwise be parsed as a NUL in the text.
    buffer.resize(std::min(length, kMaxInfBytes));
    const InfResult result = ParseSetupInf(buffer, store, problem);
    // The hint is added only where the cut may be to blame. It goes by the wording of the reason,
    // so changing the messages that mention [End] changes when it appears.
    if (result == InfBadFormat && cut && problem &&
        problem->why.find("[End]") != std::string::npos) {
        problem->why += " (only its first " + std::to_string(kMaxInfBytes) + " bytes are read)";
    }
    return result;
}

}  // namespace setup
