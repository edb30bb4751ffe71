/*
 * Turns a file's version resource into the text lines of a dialog list. FillVersionList loads the
 * block, ReadVersionFacts wraps it in values and lookup functions, and FormatVersionLines makes
 * the lines from those without calling the library directly. The lookups hold references to the
 * block and the library, so the facts may be used only while both exist. A missing string becomes
 * "Unknown" instead of dropping its row, which keeps row numbers equal between two files that both
 * have fixed information.
 */
#include "setup/install/versionlist.h"

#include <cstdio>
#include <cstring>

namespace setup {

namespace {

constexpr std::size_t kLineSize = 100;  // a line holds 99 bytes and its end

// Entry i labels values[i] in FormatVersionLines, so both must keep the same order and length.
const char* const kFixedLabels[] = {"File version", "Product version", "File flags",
                                    "Operating sys", "File type"};

struct StringLine {
    const char* label;
    const char* key;
};

constexpr StringLine kStringLines[] = {
    {"Comments", "Comments"},
    {"Company", "CompanyName"},
    {"Description", "FileDescription"},
    {"File version", "FileVersion"},
    {"Internal name", "InternalName"},
    {"Copyright", "LegalCopyright"},
    {"Trademarks", "LegalTrademarks"},
    {"Original name", "OriginalFilename"},
    {"Private build", "PrivateBuild"},
    {"Product name", "ProductName"},
    {"Product version", "ProductVersion"},
    {"Special build", "SpecialBuild"},
};

std::string versionText(std::uint32_t most, std::uint32_t least) {
    return std::to_string(most >> 16) + "." + std::to_string(most & 0xFFFF) + "." +
           std::to_string(least >> 16) + "." + std::to_string(least & 0xFFFF);
}

std::string flagsText(std::uint32_t flags) {
    if (flags == 0) {
        return "No flags";
    }
    static const char* const words[] = {"Debug ",   "Pre-release ", "Patched ",
                                        "Private ", "Info ",        "Special "};
    std::string text;
    // The index into words is the bit number, and each word brings its own trailing space: flags 5
    // gives "Debug Patched ".
    for (unsigned bit = 0; bit < 6; ++bit) {
        if (flags & (1u << bit)) {
            text += words[bit];
        }
    }
    return text;
}

std::string osText(std::uint32_t os) {
    // The whole value has to match; its halves are not judged apart, so 0x10002 gives "Unknown".
    switch (os) {
        case 0x10000:
            return "DOS";
        case 0x10001:
            return "Windows 3.0 or later under DOS";
        case 0x10004:
            return "Windows-32 under DOS";
        case 0x20000:
            return "OS/2-16";
        case 0x20002:
            return "OS/2-16 PM-16";
        case 0x30000:
            return "OS/2-32";
        case 0x30003:
            return "OS/2-32 PM-32";
        case 0x40000:
            return "Windows NT";
        case 0x40004:
            return "Windows-32 under Windows-NT";
        default:
            return "Unknown";
    }
}

// The size must be the number of entries in the table, since it is the only bound on the index:
// driver subtype 4 gives "Display", 11 gives "Unknown".
const char* tableText(const char* const* table, std::size_t size, std::uint32_t value) {
    return value < size ? table[value] : "Unknown";
}

std::string typeText(std::uint32_t type, std::uint32_t subtype) {
    static const char* const drivers[] = {"Unknown",     "Printer", "Keyboard",     "Language",
                                          "Display",     "Mouse",   "Network",      "System",
                                          "Installable", "Sound",   "Communication"};
    static const char* const fonts[] = {"Unknown", "Raster", "Vector", "TrueType"};
    switch (type) {
        case 1:
            return "Application";
        case 2:
            return "Dynamic-link library";
        case 3:
            return std::string("Device driver (") + tableText(drivers, 11, subtype) + ")";
        case 4:
            return std::string("Font (") + tableText(fonts, 4, subtype) + ")";
        case 5:
            // Shown as a signed number, so 0xFFFFFFFF reads -1.
            return "Virtual device (" + std::to_string(static_cast<std::int32_t>(subtype)) + ")";
        case 7:
            return "Static-link library";
        default:
            return "Unknown";
    }
}

// A line cut to what the line buffer holds, on a character boundary.
std::string fitLine(std::string line) {
    if (line.size() < kLineSize) {
        return line;
    }
    // line[end] is the first byte to be dropped. While it is a UTF-8 continuation byte, the cut
    // moves back towards the start of that character: a two-byte character at positions 98 and 99
    // is dropped whole, leaving 98 bytes.
    std::size_t end = kLineSize - 1;
    while (end > 0 && (static_cast<unsigned char>(line[end]) & 0xC0) == 0x80) {
        --end;
    }
    line.resize(end);
    return line;
}

}  // namespace

VersionLines FormatVersionLines(const VersionFacts& facts) {
    VersionLines result;
    if (!facts.fixed) {
        result.lines.push_back("Version information is not available.");
        return result;
    }
    const VS_FIXEDFILEINFO& fixed = *facts.fixed;
    const std::string values[] = {
        versionText(fixed.dwFileVersionMS, fixed.dwFileVersionLS),
        versionText(fixed.dwProductVersionMS, fixed.dwProductVersionLS),
        flagsText(fixed.dwFileFlags),
        osText(fixed.dwFileOS),
        typeText(fixed.dwFileType, fixed.dwFileSubtype),
    };
    for (std::size_t i = 0; i < 5; ++i) {
        result.measuredLabels.push_back(std::string(kFixedLabels[i]) + ":");
        result.lines.push_back(fitLine(std::string(kFixedLabels[i]) + ":\t" + values[i]));
    }
    const bool translated = facts.language && facts.codePage;
    std::string language = "Unknown";
    if (translated && facts.languageName) {
        language = facts.languageName(*facts.language);
    }
    result.lines.push_back(fitLine("Language:\t" + language));
    char prefix[32];
    if (translated) {
        // Four hex digits each: language 0x0409 and code page 0x04E4 give
        // "\StringFileInfo\040904e4\". That is 25 characters, which fits the buffer with its
        // terminator. Without a translation the prefix stays unset and is not read below.
        std::snprintf(prefix, sizeof prefix, "\\StringFileInfo\\%04x%04x\\", *facts.language,
                      *facts.codePage);
    }
    for (const StringLine& line : kStringLines) {
        result.measuredLabels.push_back(std::string(line.label) + ":");
        std::optional<std::string> value;
        if (translated && facts.string) {
            value = facts.string(std::string(prefix) + line.key);
        }
        result.lines.push_back(fitLine(std::string(line.label) + ":\t" +
                                       (value && !value->empty() ? *value : "Unknown")));
    }
    return result;
}

VersionFacts ReadVersionFacts(const VersionEntryPoints& library,
                              const std::vector<unsigned char>& block) {
    VersionFacts facts;
    void* value = nullptr;
    unsigned length = 0;
    if (library.VerQueryValue(block.data(), "\\", &value, &length) && value &&
        length >= sizeof(VS_FIXEDFILEINFO)) {
        // Copied out because the returned pointer need not be aligned for the structure.
        VS_FIXEDFILEINFO fixed;
        std::memcpy(&fixed, value, sizeof fixed);
        facts.fixed = fixed;
    }
    value = nullptr;
    length = 0;
    // Only a whole first translation (language and code page) is read.
    if (library.VerQueryValue(block.data(), "\\VarFileInfo\\Translation", &value, &length) &&
        value && length >= 4) {
        std::uint16_t pair[2];
        std::memcpy(pair, value, sizeof pair);
        facts.language = pair[0];
        facts.codePage = pair[1];
    }
    // The text ends at its first zero byte or at the reported size, whichever comes first, so a
    // string without a terminator is not read past its end.
    facts.string = [&library, &block](const std::string& key) -> std::optional<std::string> {
        void* text = nullptr;
        unsigned size = 0;
        if (!library.VerQueryValue(block.data(), key.c_str(), &text, &size) || !text || size == 0) {
            return std::nullopt;
        }
        return std::string(static_cast<const char*>(text),
                           ::strnlen(static_cast<const char*>(text), size));
    };
    facts.languageName = [&library](unsigned language) {
        // Zero-filled, so a call that writes nothing gives an empty name.
        char name[kLineSize] = {};
        library.VerLanguageName(language, name, sizeof name - 10);
        return std::string(name);
    };
    return facts;
}

void FillVersionList(const VersionEntryPoints& library, const std::string& path,
                     platform::DialogWindow& dialog, int listId) {
    // Cleared first, so that an early return below leaves an empty list and not the lines of a
    // previous file.
    dialog.clearItems(listId);
    std::uint32_t handle = 0;
    const std::uint32_t size = library.GetFileVersionInfoSize(path.c_str(), &handle);
    if (size == 0) {
        return;
    }
    std::vector<unsigned char> block;
    // The size depends on the file and may be more than memory can give; the list then stays
    // empty.
    try {
        block.resize(size);
    } catch (const std::bad_alloc&) {
        return;
    }
    if (!library.GetFileVersionInfo(path.c_str(), handle, size, block.data())) {
        return;
    }
    const VersionLines lines = FormatVersionLines(ReadVersionFacts(library, block));
    int widest = 0;
    for (const std::string& label : lines.measuredLabels) {
        widest = std::max(widest, dialog.textWidth(listId, label));
    }
    for (const std::string& line : lines.lines) {
        dialog.addItem(listId, line);
    }
    // The single "not available" line has no tab to align.
    if (lines.measuredLabels.empty()) {
        return;
    }
    // Label widths are in pixels, the tab stop in dialog units. With a widest label of 90 pixels
    // and 6 pixels to 4 units, 90 * 4 / 6 gives 60, and the gap of 6 makes 66. The lower bound of
    // 1 prevents a division by zero.
    const int perFourUnits = std::max(dialog.dialogUnitsToPixelsX(4), 1);
    dialog.setTabStop(listId, static_cast<int>(static_cast<unsigned>(widest) * 4u /
                                               static_cast<unsigned>(perFourUnits)) +
                                  6);
    dialog.setHorizontalExtent(listId, 2 * dialog.screenSize().width);
}

}  // namespace setup
