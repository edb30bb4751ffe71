/*
 * Runs the mscompress command on a file, or on bytes first written to one, and makes repeatable
 * noise to serve as contents.
 */
#include "tests/setup/support/mscompress.h"

#include <random>

#include "tests/support/child.h"
#include "tests/support/tempdir.h"

namespace setuptest {

// For a.txt the result is a.txt_; an empty path means the command failed or left no such file.
std::filesystem::path mscompress(const std::filesystem::path& source) {
    const std::string file = source.string();
    if (testsupport::Run("mscompress", {file}).status != 0) {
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
    // The standard fixes this generator's output, so a seed gives the same bytes everywhere.
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (char& c : bytes) {
        c = static_cast<char>(random() & 0xFF);
    }
    return bytes;
}

}  // namespace setuptest
