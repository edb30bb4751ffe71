#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace setup {

// Texts as a desktop entry file holds them (UTF-8, one line per key).

// A display text (Name=, Comment=): bytes that are not UTF-8 are read as
// Latin-1, the 8-bit texts of SETUP.INF; control characters (a newline among
// them) become blanks, so a text stays on its own line; "\" is escaped.
std::string DesktopDisplayText(std::string_view text);

// A path as a string value (Path=): nullopt when it is not UTF-8 or holds a
// control character, which no entry could carry faithfully; else "\" escaped.
std::optional<std::string> DesktopPathValue(std::string_view path);

// The Exec= value that runs exactly `program` with no arguments: the program
// quoted as the desktop entry format says when it holds a reserved character
// (with `"` `` ` `` `$` `\` escaped inside the quotes), "%" doubled so no field
// code is expanded, then escaped as a string value. Nullopt as for Path=.
std::optional<std::string> DesktopExecValue(std::string_view program);

// A name for file ids and menu names: [a-z0-9-] only, from `text`, with a hash
// of the exact text so two texts never share one.
std::string DesktopIdPart(std::string_view text);

}  // namespace setup
