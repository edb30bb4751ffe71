/*
 * Reads the text in one pass, line by line, and fills the caller's VersionDescription as it goes.
 * A section header decides where the following pairs go: to takeFixed(), or into the table that
 * startTable() has just appended. The helpers report failure only as false or nullopt;
 * parseVersionDescription() turns that into a message with the line number. Nothing is cleared at
 * the start or rolled back on failure, so pass in a fresh description and use it only when the
 * result is true.
 */
#include "tools/versioninfo/versiondescription.h"

#include <charconv>
#include <optional>

#include "platform/asciitext.h"

namespace versioninfo {

namespace {

// Lines are cut at '\n' alone, so '\r' is in the set to cope with CRLF line ends.
std::string_view trim(std::string_view text) {
    return platform::trimBlanks(text, " \t\r");
}

// Accepts the text only if all of it is one number no greater than `max`. from_chars() stops at
// the first character that does not fit, so "12a" is caught by the comparison with the end. It
// takes no "0x" prefix itself, hence the removal; a bare "0x" is left as decimal, stops at the 'x'
// and is refused.
std::optional<std::uint64_t> parseUnsigned(std::string_view text, std::uint64_t max) {
    int base = 10;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        text.remove_prefix(2);
        base = 16;
    }
    std::uint64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    if (ec != std::errc() || end != text.data() + text.size() || text.empty() || value > max) {
        return std::nullopt;
    }
    return value;
}

// "a.b.c.d" into one 64-bit number, `a` in the top 16 bits.
std::optional<std::uint64_t> parseVersion(std::string_view text) {
    std::uint64_t value = 0;
    for (int part = 0; part < 4; ++part) {
        const auto dot = text.find('.');
        // The first three parts must be followed by a dot and the fourth must not be: "1.2.3"
        // fails on its third part, "1.2.3.4.5" on its fourth.
        if ((part < 3) == (dot == std::string_view::npos)) {
            return std::nullopt;
        }
        const auto number = parseUnsigned(text.substr(0, dot), 0xFFFF);
        if (!number) {
            return std::nullopt;
        }
        value = value << 16 | *number;
        text = part < 3 ? text.substr(dot + 1) : std::string_view();
    }
    return value;
}

// Stores one pair of the [Fixed] section. An unknown key or a bad number returns false and leaves
// `d` unchanged.
bool takeFixed(std::string_view key, std::string_view value, VersionDescription& d) {
    if (key == "FileVersion" || key == "ProductVersion") {
        const auto version = parseVersion(value);
        if (version) {
            (key == "FileVersion" ? d.fileVersion : d.productVersion) = *version;
        }
        return version.has_value();
    }
    std::uint32_t* field = key == "FileFlags"     ? &d.fileFlags
                           : key == "FileOS"      ? &d.fileOs
                           : key == "FileType"    ? &d.fileType
                           : key == "FileSubtype" ? &d.fileSubtype
                                                  : nullptr;
    const auto number = parseUnsigned(value, 0xFFFFFFFF);
    if (field == nullptr || !number) {
        return false;
    }
    *field = static_cast<std::uint32_t>(*number);
    return true;
}

bool startTable(std::string_view name, VersionDescription& d) {
    if (name.size() != 8) {
        return false;
    }
    // The added prefix forces base 16; without it "0409" would be read as decimal 409.
    const auto language = parseUnsigned("0x" + std::string(name.substr(0, 4)), 0xFFFF);
    const auto codePage = parseUnsigned("0x" + std::string(name.substr(4)), 0xFFFF);
    if (!language || !codePage) {
        return false;
    }
    // Compares numbers, not text, so "040904e4" counts as a repeat of "040904E4".
    for (const StringTable& table : d.tables) {
        if (table.language == *language && table.codePage == *codePage) {
            return false;
        }
    }
    d.tables.push_back(StringTable{
        static_cast<std::uint16_t>(*language), static_cast<std::uint16_t>(*codePage), {}});
    return true;
}

}  // namespace

bool parseVersionDescription(std::string_view text, VersionDescription& description,
                             std::string& error) {
    enum class Section { None, Fixed, Table } section = Section::None;
    int lineNumber = 0;
    while (!text.empty()) {
        const auto newline = text.find('\n');
        const std::string_view line = trim(text.substr(0, newline));
        text = newline == std::string_view::npos ? std::string_view() : text.substr(newline + 1);
        // Counted before blank and comment lines are skipped, so the number in an error matches
        // the line in the text.
        ++lineNumber;
        const auto fail = [&](const char* why) {
            error = "line " + std::to_string(lineNumber) + ": " + why;
            return false;
        };
        if (line.empty() || line[0] == ';' || line[0] == '#') {
            continue;
        }
        if (line.front() == '[' && line.back() == ']') {
            const std::string_view name = trim(line.substr(1, line.size() - 2));
            // [Fixed] may appear more than once, and a later value replaces an earlier one; only
            // tables must be unique.
            if (name == "Fixed") {
                section = Section::Fixed;
            } else if (startTable(name, description)) {
                section = Section::Table;
            } else {
                return fail("unknown or repeated section");
            }
            continue;
        }
        // Splits at the first '=', so a value may contain more of them: "Comments=a=b" gives the
        // value "a=b".
        const auto equals = line.find('=');
        if (equals == std::string_view::npos || section == Section::None) {
            return fail("expected key=value inside a section");
        }
        const std::string_view key = trim(line.substr(0, equals));
        const std::string_view value = trim(line.substr(equals + 1));
        if (key.empty()) {
            return fail("empty key");
        }
        if (section == Section::Fixed) {
            if (!takeFixed(key, value, description)) {
                return fail("unknown key or bad number");
            }
        } else {
            // back() is valid here because the section becomes Table only after startTable() has
            // appended one. Repeated keys are all kept, in order.
            description.tables.back().strings.emplace_back(key, value);
        }
    }
    if (description.tables.empty()) {
        error = "no string table";
        return false;
    }
    return true;
}

}  // namespace versioninfo
