#pragma once

#include <filesystem>
#include <string>

namespace setuptest {

// Compresses `source` with Debian's mscompress (an independent SZDD compressor) and
// returns the compressed file's path (mscompress appends "_"); empty on failure.
std::filesystem::path mscompress(const std::filesystem::path& source);

// Writes `bytes` to `path`, compresses it and returns the compressed file.
std::filesystem::path mscompressBytes(const std::filesystem::path& path, const std::string& bytes);

// Deterministic pseudo-random bytes (poorly compressible).
std::string noiseBytes(std::size_t size, unsigned seed);

}  // namespace setuptest
