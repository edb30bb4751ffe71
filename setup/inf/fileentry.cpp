/*
 * Parses one file line from left to right with a single view, `field`, that shrinks past each
 * separator as its value is taken. The helpers signal a missing separator, which ends the parse
 * without an entry.
 */
#include "setup/inf/fileentry.h"

#include "setup/inf/textroutines.h"

namespace setup {

namespace {

// The text behind the first `separator` in `field`, trimmed; nullopt when there is none.
std::optional<std::string_view> behind(std::string_view field, char separator) {
    const auto at = field.find(separator);
    if (at == std::string_view::npos) {
        return std::nullopt;
    }
    return TrimBlanks(field.substr(at + 1));
}

// Splits "name, rest" into the file name (as written) and the trimmed rest.
bool takeFileName(std::string_view& field, std::string& name) {
    // On failure both arguments stay untouched. Blanks before the comma are kept in the name and
    // count towards its limit.
    const auto comma = field.find(',');
    if (comma == std::string_view::npos) {
        return false;
    }
    const std::string_view value = field.substr(0, comma);
    if (value.empty() || !FitsField(value, FileEntry::kFileNameSize)) {
        return false;
    }
    name = std::string(value);
    field = TrimBlanks(field.substr(comma + 1));
    return true;
}

}  // namespace

std::optional<FileEntry> FileEntry::fromLine(std::string_view line) {
    FileEntry entry;
    const auto comma = line.find(',');
    if (comma == std::string_view::npos) {
        return std::nullopt;
    }
    entry.displayName = std::string(CutToField(line.substr(0, comma), kDisplayNameSize));

    // For "Editor, 1 - 2: a.ex_, 3: a.exe, ..." the field starts at "1 - 2", then "2: a.ex_",
    // "a.ex_, 3", "3: a.exe" and "a.exe, ...".
    std::string_view field = TrimBlanks(line.substr(comma + 1));
    entry.diskNumber = ParseNumber(field);
    auto next = behind(field, '-');
    if (!next) {
        return std::nullopt;
    }
    field = *next;
    entry.srcDirNumber = ParseNumber(field);
    next = behind(field, ':');
    if (!next) {
        return std::nullopt;
    }
    field = *next;
    if (!takeFileName(field, entry.srcFile)) {
        return std::nullopt;
    }
    entry.dstDirNumber = ParseNumber(field);
    next = behind(field, ':');
    if (!next) {
        return std::nullopt;
    }
    field = *next;
    if (!takeFileName(field, entry.dstFile)) {
        return std::nullopt;
    }
    // What remains is the shared flag; the comma before it is required even so.
    entry.shared = IsYes(field);
    return entry;
}

}  // namespace setup
