/*
 * Keeps one process-wide log path, which the setter replaces and the getter exposes by reference.
 */
#include "meter/engine/sessionlog.h"

namespace meter {

namespace {
std::string& logFilePath() {
    // Built on first call, so static initialisation order cannot matter.
    static std::string path = kLogFile;
    return path;
}
}  // namespace

const std::string& LogFilePath() {
    return logFilePath();
}

void SetLogFilePath(std::string path) {
    logFilePath() = std::move(path);
}

}  // namespace meter
