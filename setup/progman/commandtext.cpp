/*
 * Builds and parses the bracketed command texts exchanged by setup and the menu server. The
 * builders quote each parameter holding a character that the parser treats as syntax, and the
 * parser rejects brackets, parentheses and quotes outside quotes, so both sides must agree on that
 * set. One text holds exactly one command.
 */
#include "setup/progman/commandtext.h"

namespace setup {

namespace {

// The unsigned cast keeps bytes from 0x80 up, such as UTF-8 text, from counting as control
// characters. Blanks need no quotes because the parser keeps them in plain parameters.
bool needsQuotes(std::string_view text) {
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f || c == ',' || c == '(' || c == ')' || c == '[' ||
            c == ']' || c == '"') {
            return true;
        }
    }
    return false;
}

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

}  // namespace

// Inner quotes are doubled: a"b becomes "a""b" with its outer quotes.
std::string QuoteCommandParameter(std::string_view text) {
    if (!needsQuotes(text)) {
        return std::string(text);
    }
    std::string quoted = "\"";
    for (const char c : text) {
        quoted += c;
        if (c == '"') {
            quoted += '"';
        }
    }
    quoted += '"';
    return quoted;
}

std::string BuildCreateGroupCommand(std::string_view groupName, std::string_view groupFile) {
    std::string command = "[CreateGroup(" + QuoteCommandParameter(groupName);
    if (!groupFile.empty()) {
        command += "," + QuoteCommandParameter(groupFile);
    }
    return command + ")]";
}

// Commas in `itemText` separate fields, whereas a comma in `path` belongs to the path and gets it
// quoted. "Kronodex,,2" yields three fields, the middle one empty; an empty text yields one empty
// field.
std::string BuildAddItemCommand(std::string_view path, std::string_view itemText) {
    std::string command = "[AddItem(" + QuoteCommandParameter(path);
    for (;;) {
        const std::size_t comma = itemText.find(',');
        command += "," + QuoteCommandParameter(itemText.substr(0, comma));
        if (comma == std::string_view::npos) {
            break;
        }
        itemText.remove_prefix(comma + 1);
    }
    return command + ")]";
}

std::optional<MenuCommand> ParseMenuCommand(std::string_view text) {
    while (!text.empty() && isBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && isBlank(text.back())) {
        text.remove_suffix(1);
    }
    if (text.size() < 4 || text.front() != '[' || text.back() != ']') {
        return std::nullopt;
    }
    text = text.substr(1, text.size() - 2);
    const std::size_t open = text.find('(');
    // The closing parenthesis must be the last character, so the length computed for `rest` cannot
    // go below zero: "AddItem(a,b)" has size 12 and open 7, leaving 3 characters.
    if (open == std::string_view::npos || open == 0 || text.back() != ')') {
        return std::nullopt;
    }
    MenuCommand command;
    command.name = std::string(text.substr(0, open));
    for (const char c : command.name) {
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) {
            return std::nullopt;
        }
    }
    std::string_view rest = text.substr(open + 1, text.size() - open - 2);
    // Empty parentheses mean no parameters, not one empty parameter.
    if (rest.empty()) {
        return command;
    }
    // Parameters: plain text up to the next comma, or a quoted text.
    for (;;) {
        std::string param;
        std::size_t i = 0;
        if (i < rest.size() && rest[i] == '"') {
            ++i;
            for (;;) {
                if (i >= rest.size()) {
                    return std::nullopt;  // unterminated
                }
                if (rest[i] == '"') {
                    // A doubled quote stands for one quote character, a single one closes the
                    // parameter. Thus """" parses to one quote.
                    if (i + 1 < rest.size() && rest[i + 1] == '"') {
                        param += '"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                param += rest[i++];
            }
            while (i < rest.size() && isBlank(rest[i])) {
                ++i;
            }
            if (i < rest.size() && rest[i] != ',') {
                return std::nullopt;  // text behind a closing quote
            }
        } else {
            while (i < rest.size() && rest[i] != ',') {
                const char c = rest[i];
                if (c == '(' || c == ')' || c == '[' || c == ']' || c == '"') {
                    return std::nullopt;  // would have been quoted
                }
                param += c;
                ++i;
            }
        }
        command.params.push_back(std::move(param));
        // Tested before the comma is removed, so a trailing comma starts another round and adds an
        // empty parameter: "a," gives "a" and "".
        if (i >= rest.size()) {
            break;
        }
        rest.remove_prefix(i + 1);  // the comma
    }
    return command;
}

}  // namespace setup
