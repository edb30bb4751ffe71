/*
 * Turns strace output into calls, one line at a time. The reader takes off the pid, drops signal
 * and exit lines, and holds a call's first half until the same pid resumes it. A whole call is
 * then cut into name, arguments and result, with strings and path annotations decoded from hex.
 * Held halves live in the reader, so one reader must see a trace's lines in order.
 */
#include "tools/powerloss/stracecall.h"

#include <cstdlib>
#include <cstring>

namespace powerloss {

namespace {

// Gives -1 for a character that is no hex digit, which DecodeHex uses to leave a malformed escape
// as it is.
int hexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// The arguments between the call's parentheses, split at the commas outside
// brackets and braces.
std::vector<std::string> splitArguments(const std::string& inside) {
    std::vector<std::string> parts;
    int depth = 0;
    bool quoted = false;
    std::string current;
    for (const char c : inside) {
        // Toggling is enough because a quote inside the data is printed as an escape.
        if (c == '"') {
            quoted = !quoted;
        } else if (!quoted && (c == '[' || c == '{' || c == '(')) {
            ++depth;
        } else if (!quoted && (c == ']' || c == '}' || c == ')')) {
            --depth;
        } else if (!quoted && depth == 0 && c == ',') {
            // Only a comma at depth 0 ends an argument, so "[{a, b}], 1" gives two parts, "[{a,
            // b}]" and "1".
            parts.push_back(current);
            current.clear();
            continue;
        }
        // Drops the space that follows each separating comma.
        if (!(current.empty() && c == ' ')) {
            current += c;
        }
    }
    // An empty argument list adds nothing, so a call without arguments has an empty vector.
    if (!current.empty()) {
        parts.push_back(current);
    }
    return parts;
}

// "3<\x2f..>" or "AT_FDCWD<...>": the descriptor and its path.
void parseDescriptor(StraceArgument& a) {
    const auto open = a.text.find('<');
    if (open == std::string::npos || a.text.back() != '>') {
        return;
    }
    const std::string number = a.text.substr(0, open);
    if (number == "AT_FDCWD") {
        a.fd = -100;
    } else if (!number.empty() && number.find_first_not_of("0123456789") == std::string::npos) {
        a.fd = std::atoi(number.c_str());
    } else {
        // Other text with an annotation is no descriptor: fd and path both stay unset.
        return;
    }
    // The length leaves out the number and both angle brackets: "3<\x2f\x61>" has 11 characters
    // with '<' at 1, so 8 are decoded, to "/a".
    a.path = DecodeHex(a.text.substr(open + 1, a.text.size() - open - 2));
}

StraceArgument parseArgument(const std::string& text) {
    StraceArgument a;
    a.text = text;
    if (text.size() >= 2 && text.front() == '"') {
        // What follows the closing quote, such as the dots strace puts after a shortened string,
        // stays in text but not in bytes.
        const auto close = text.find('"', 1);
        a.bytes = DecodeHex(text.substr(1, close - 1));
    } else {
        parseDescriptor(a);
    }
    return a;
}

// The position of the parenthesis that closes the one at `open`.
std::size_t closingParenthesis(const std::string& text, std::size_t open) {
    int depth = 0;
    bool quoted = false;
    for (std::size_t i = open; i < text.size(); ++i) {
        if (text[i] == '"') {
            quoted = !quoted;
        } else if (!quoted && text[i] == '(') {
            // Nested parentheses are counted so that an inner one does not end the argument list.
            ++depth;
        } else if (!quoted && text[i] == ')' && --depth == 0) {
            return i;
        }
    }
    return std::string::npos;
}

std::optional<StraceCall> parseCall(pid_t pid, const std::string& text) {
    const auto open = text.find('(');
    if (open == std::string::npos || open == 0) {
        return std::nullopt;
    }
    const auto close = closingParenthesis(text, open);
    // Searching from the closing parenthesis skips any " = " among the arguments.
    const auto equals = close == std::string::npos ? close : text.find(" = ", close);
    if (equals == std::string::npos) {
        return std::nullopt;
    }
    StraceCall call;
    call.pid = pid;
    call.name = text.substr(0, open);
    for (const std::string& part : splitArguments(text.substr(open + 1, close - open - 1))) {
        call.arguments.push_back(parseArgument(part));
    }
    const std::string result = text.substr(equals + 3);
    // Parsing stops at the first character that is no digit: "3<...>" gives 3 and "-1 ENOENT"
    // gives -1.
    call.result = std::strtoll(result.c_str(), nullptr, 10);
    const auto annotation = result.find('<');
    if (annotation != std::string::npos) {
        const auto end = result.find('>', annotation);
        call.resultPath = DecodeHex(result.substr(annotation + 1, end - annotation - 1));
    }
    return call;
}

}  // namespace

std::string DecodeHex(const std::string& escaped) {
    std::string out;
    out.reserve(escaped.size() / 4);
    for (std::size_t i = 0; i < escaped.size(); ++i) {
        // An escape takes four characters, "\x41" becoming 4 * 16 + 1 = 65, 'A'. Anything else, a
        // cut-off escape included, is copied unchanged.
        if (escaped[i] == '\\' && i + 3 < escaped.size() && escaped[i + 1] == 'x') {
            const int high = hexValue(escaped[i + 2]);
            const int low = hexValue(escaped[i + 3]);
            if (high >= 0 && low >= 0) {
                out += static_cast<char>(high * 16 + low);
                // The loop's own increment passes the fourth character.
                i += 3;
                continue;
            }
        }
        out += escaped[i];
    }
    return out;
}

std::optional<StraceCall> StraceReader::line(const std::string& text) {
    char* end = nullptr;
    const long pid = std::strtol(text.c_str(), &end, 10);
    // No digits were read, so the line has no pid to assign a call to.
    if (end == text.c_str()) {
        return std::nullopt;
    }
    std::string rest(end);
    rest.erase(0, rest.find_first_not_of(' '));
    if (rest.starts_with("---") || rest.starts_with("+++")) {
        return std::nullopt;
    }
    static const char kUnfinished[] = " <unfinished ...>";
    if (rest.ends_with(kUnfinished)) {
        // The pid is enough as a key, since a thread is inside one system call at a time.
        unfinished_.emplace_back(static_cast<pid_t>(pid),
                                 rest.substr(0, rest.size() - std::strlen(kUnfinished)));
        return std::nullopt;
    }
    if (rest.starts_with("<... ")) {
        const auto resumed = rest.find(" resumed>");
        for (auto it = unfinished_.begin(); it != unfinished_.end(); ++it) {
            if (it->first == pid && resumed != std::string::npos) {
                // The 9 is the length of " resumed>". A held "close(3" and "<... close resumed>) =
                // 0" join to "close(3) = 0".
                rest = it->second + rest.substr(resumed + 9);
                // Erasing invalidates the iterator, so the loop must end here.
                unfinished_.erase(it);
                break;
            }
        }
    }
    return parseCall(static_cast<pid_t>(pid), rest);
}

}  // namespace powerloss
