#pragma once

#include <filesystem>
#include <string>

namespace setuptest {

// A test library built with the version resource fixtures/<name>.ini ("noversion":
// none): older 1.0.0.0, newer 2.0.0.0, patch 2.0.0.1, german (0407), unicode (code
// page 04B0), application (file type 1), otheros (as newer, another file OS); all
// others 0409/04E4 libraries.
inline std::filesystem::path fixture(const std::string& name) {
    return std::filesystem::path(KX_FIXTURE_DIR) / (name + ".dll");
}

}  // namespace setuptest
