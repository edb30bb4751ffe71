/*
 * Path helpers that accept either separator and work on the POSIX form. The textual ones never
 * touch the disk, while sameDirectory and isRegularFile ask the file system and follow symbolic
 * links.
 */
#include "setup/verlib/verpath.h"

#include <sys/stat.h>
#include <algorithm>
#include <filesystem>

namespace verlib {

std::string posixPath(std::string_view path) {
    std::string result(path);
    std::replace(result.begin(), result.end(), '\\', '/');
    return result;
}

bool isBareFileName(std::string_view name) {
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of("/\\") == std::string_view::npos;
}

// Only the directory is converted: "app\" and "a.dll" give "app/a.dll" with no second slash.
std::string joinPath(std::string_view dir, std::string_view name) {
    std::string path = posixPath(dir);
    if (!path.empty() && path.back() != '/') {
        path += '/';
    }
    path += name;
    return path;
}

bool sameDirectory(const std::string& a, const std::string& b) {
    std::error_code ec;
    // Compares the actual directories, so a link matches its target. It cannot confirm paths that
    // do not exist, which are left to the textual comparison below.
    if (std::filesystem::equivalent(posixPath(a), posixPath(b), ec) && !ec) {
        return true;
    }
    const auto normal = [](const std::string& p) {
        std::string s = std::filesystem::path(posixPath(p)).lexically_normal().string();
        // Normalizing "a/./b/../c/" keeps the last slash, which is dropped here to give "a/c"; the
        // size test preserves the root "/".
        while (s.size() > 1 && s.back() == '/') {
            s.pop_back();
        }
        return s;
    };
    return normal(a) == normal(b);
}

bool isRegularFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace verlib
