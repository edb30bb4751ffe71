/*
 * Handles paths purely as text: nothing here looks at the disk, so links are not followed and
 * existence is not tested. QualifyUserPath brings typed text into the form without trailing
 * separators that IsWithinDirectory compares, while IsContainedRelativePath converts "\" through
 * InfPathToPosix first, so both separators are judged alike.
 */
#include "setup/session/setuppaths.h"

#include <filesystem>

namespace setup {

namespace {

std::string_view trimBlanks(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

}  // namespace

std::string JoinPath(std::string_view directory, std::string_view name) {
    std::string joined(directory);
    // The empty test also guards back(), which needs at least one character; an empty directory
    // therefore gives "/name".
    if (joined.empty() || (joined.back() != '/' && joined.back() != '\\')) {
        joined.push_back('/');
    }
    joined.append(name);
    return joined;
}

std::string InfPathToPosix(std::string_view path) {
    std::string result(path);
    for (char& c : result) {
        if (c == '\\') {
            c = '/';
        }
    }
    return result;
}

std::optional<std::string> QualifyUserPath(std::string_view typed, std::string_view home) {
    const std::string_view text = trimBlanks(typed);
    if (text.empty()) {
        return std::nullopt;
    }
    std::filesystem::path path;
    if (text == "~" || text.starts_with("~/")) {
        // "~" alone has no slash to skip, so substr(1) leaves an empty part; "~/a" leaves "a".
        // Text such as "~bob" is not expanded and becomes a name below `home`.
        path = std::filesystem::path(std::string(home)) /
               std::string(text.substr(text.size() > 1 ? 2 : 1));
    } else if (text.front() == '/') {
        path = std::string(text);
    } else {
        path = std::filesystem::path(std::string(home)) / std::string(text);
    }
    std::string result = path.lexically_normal().string();
    // Normalising keeps a final slash, as in "/a/b/"; the size test leaves the root "/" whole.
    while (result.size() > 1 && result.back() == '/') {
        result.pop_back();
    }
    return result;
}

bool IsContainedRelativePath(std::string_view path) {
    const std::string posix = InfPathToPosix(path);
    if (posix.empty() || posix.front() == '/') {
        return false;
    }
    if (posix.size() >= 2 && posix[1] == ':') {
        return false;  // a drive letter: absolute elsewhere
    }
    std::size_t start = 0;
    while (start <= posix.size()) {
        const std::size_t end = std::min(posix.find('/', start), posix.size());
        // Whole parts are compared, so "a\..\b" is refused at its second part although it would
        // resolve inside, while "..." passes.
        if (posix.substr(start, end - start) == "..") {
            return false;
        }
        start = end + 1;
    }
    return true;
}

bool IsBareFileName(std::string_view name) {
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of("/\\") == std::string_view::npos;
}

bool IsWithinDirectory(std::string_view path, std::string_view directory) {
    if (directory == "/") {
        return !path.empty() && path.front() == '/';
    }
    // The character after the prefix must be a slash: "/usr/library" starts with "/usr/lib" but
    // has "r" there, so it is not inside.
    return path == directory || (path.size() > directory.size() && path.starts_with(directory) &&
                                 path[directory.size()] == '/');
}

}  // namespace setup
