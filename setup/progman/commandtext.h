#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace setup {

// The menu server's command language: "[Name(param,param,...)]".
//
// A parameter that holds a character with a meaning in the language (`,` `(`
// `)` `[` `]` `"`) or a control character travels in double quotes, with each
// `"` inside doubled, so no path or text can split a command or start another.
// Every other parameter travels as it is, so plain commands keep their familiar
// shape: [CreateGroup(Tools,TOOLS.GRP)], [AddItem(/opt/app/APP,My Application, 2)].

// `text` as one parameter: itself, or quoted when it must be.
std::string QuoteCommandParameter(std::string_view text);

// "[CreateGroup(name)]", or "[CreateGroup(name,file)]" when `groupFile` is not empty.
std::string BuildCreateGroupCommand(std::string_view groupName, std::string_view groupFile);

// "[AddItem(path,text)]". The item text is every field after the first comma of
// its [PM Info] line: it is split at its commas and each field quoted on its own,
// so "My Application, 2" stays two fields, as the line wrote them.
std::string BuildAddItemCommand(std::string_view path, std::string_view itemText);

struct MenuCommand {
    std::string name;                 // "CreateGroup"
    std::vector<std::string> params;  // unquoted
};

// Parses exactly one command (blanks around it allowed). Nullopt for anything
// else: no brackets, an unterminated quote, text after the command.
std::optional<MenuCommand> ParseMenuCommand(std::string_view text);

}  // namespace setup
