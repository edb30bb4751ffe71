#pragma once

#include <chrono>
#include <thread>

namespace testsupport {

// Waits up to `seconds` for `condition`, checking every 20 ms; whether it came.
template <typename Condition>
bool waitFor(double seconds, Condition condition) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

}  // namespace testsupport
