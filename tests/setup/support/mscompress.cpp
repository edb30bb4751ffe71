/*
 * Runs the mscompress program found on the PATH over a file and hands back the path of its output,
 * or an empty path when the program does not start, fails or leaves no output. A second entry
 * writes the bytes first, and a seeded generator makes repeatable filler for such input.
 */
#include "tests/setup/support/mscompress.h"

#include <spawn.h>
#include <sys/wait.h>

#include <random>

#include "tests/support/tempdir.h"

extern char** environ;

namespace setuptest {

std::filesystem::path mscompress(const std::filesystem::path& source) {
    const std::string file = source.string();
    char program[] = "mscompress";
    // The argument list needs writable strings, so the path is copied; `file` stays as it is for
    // building the output name.
    std::string argument = file;
    char* argv[] = {program, argument.data(), nullptr};
    pid_t pid = 0;
    if (::posix_spawnp(&pid, program, nullptr, nullptr, argv, environ) != 0) {
        return {};
    }
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return {};
    }
    std::filesystem::path compressed = file + "_";
    return std::filesystem::exists(compressed) ? compressed : std::filesystem::path();
}

std::filesystem::path mscompressBytes(const std::filesystem::path& path, const std::string& bytes) {
    testsupport::writeFile(path, bytes);
    return mscompress(path);
}

std::string noiseBytes(std::size_t size, unsigned seed) {
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (char& c : bytes) {
        c = static_cast<char>(random() & 0xFF);
    }
    return bytes;
}

}  // namespace setuptest
