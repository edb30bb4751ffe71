#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/dialog.h"
#include "setup/verlib/versionentrypoints.h"

namespace setup {

// What the version list shows of one file's version resource.
struct VersionFacts {
    std::optional<VS_FIXEDFILEINFO> fixed;  // none: "Version information is not available."
    // The first translation, only when one of full length (4 bytes) is there.
    std::optional<std::uint16_t> language;
    std::optional<std::uint16_t> codePage;
    // The string of `key` in that translation's table; none when missing or empty.
    std::function<std::optional<std::string>(const std::string& key)> string;
    // The name of a language.
    std::function<std::string(unsigned language)> languageName;
};

// The lines of the list, each "label:\tvalue" of at most 99 bytes, and the
// "label:" texts whose widths set the tab stop (the language's is not one).
struct VersionLines {
    std::vector<std::string> lines;
    std::vector<std::string> measuredLabels;
};

// Formats the version information: the five fixed lines, the language, the
// twelve string lines; or the one "not available" line without fixed information.
VersionLines FormatVersionLines(const VersionFacts& facts);

// The facts of a version block read by GetFileVersionInfo.
VersionFacts ReadVersionFacts(const VersionEntryPoints& library,
                              const std::vector<unsigned char>& block);

// Fills the list `listId` of `dialog` with the version information of `path`
// (empty when the file has none or cannot be read), sets its one tab stop just
// right of the widest label and lets it scroll across twice the screen's width.
void FillVersionList(const VersionEntryPoints& library, const std::string& path,
                     platform::DialogWindow& dialog, int listId);

}  // namespace setup
