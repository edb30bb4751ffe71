#include "tests/setup/support/fifo.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <chrono>
#include <future>

namespace setuptest {

bool returnsWithoutBlocking(const std::filesystem::path& path, const std::function<void()>& call) {
    if (::mkfifo(path.c_str(), 0600) != 0) {
        return false;
    }
    auto done = std::async(std::launch::async, call);
    if (done.wait_for(std::chrono::seconds(2)) == std::future_status::ready) {
        done.get();
        return true;
    }
    // Both ends at once never blocks; closing it gives the stuck reader its end of file.
    // A writer stuck in open is released the same way, and its write then fails.
    for (int i = 0;
         i < 50 && done.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready;
         ++i) {
        const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
        if (fd >= 0) {
            ::close(fd);
        }
    }
    done.wait();
    return false;
}

}  // namespace setuptest
