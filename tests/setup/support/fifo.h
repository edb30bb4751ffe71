#pragma once

#include <filesystem>
#include <functional>

namespace setuptest {

// Makes a FIFO at `path` and runs `call`, which is to open it as a file. Returns
// whether `call` came back within two seconds with nobody at the FIFO's other end.
// When it does not, the FIFO is opened and closed from here so that the call ends
// (it then reads an empty file) and the test can report the hang instead of
// waiting for its time limit.
bool returnsWithoutBlocking(const std::filesystem::path& path, const std::function<void()>& call);

}  // namespace setuptest
