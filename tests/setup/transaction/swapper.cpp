// kx_swapper: swaps two names in one step with renameat2(RENAME_EXCHANGE), the
// way an attacker who shares a folder with the installer would.
//     kx_swapper A B loop STOPFILE   swap back and forth until STOPFILE exists
//     kx_swapper A B once MICROS     after a random pause of up to MICROS, swap once
//     kx_swapper A B gone PATH       as soon as PATH is gone, swap once
// In loop mode the names end as they began. Prints the number of swaps made.

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr,
                     "usage: kx_swapper A B loop STOPFILE | A B once MICROS | A B gone PATH\n");
        return 2;
    }
    const char* a = argv[1];
    const char* b = argv[2];
    const std::string mode = argv[3];
    long swaps = 0;
    const auto swap = [&] {
        if (::renameat2(AT_FDCWD, a, AT_FDCWD, b, RENAME_EXCHANGE) == 0) {
            ++swaps;
            return true;
        }
        return false;
    };
    if (mode == "gone") {
        struct stat there {};
        while (::lstat(argv[4], &there) == 0) {
        }
        swap();
    } else if (mode == "once") {
        std::random_device seed;
        std::mt19937 random(seed());
        const long most = std::strtol(argv[4], nullptr, 10);
        ::usleep(static_cast<useconds_t>(std::uniform_int_distribution<long>(0, most)(random)));
        // The folder may not exist yet: swap as soon as it does.
        while (!swap() && errno == ENOENT && ::access(argv[2], F_OK) == 0) {
        }
    } else {
        struct stat stop {};
        while (::stat(argv[4], &stop) != 0) {
            swap();
        }
        if (swaps % 2 != 0) {
            while (!swap()) {
            }
        }
    }
    std::printf("%ld\n", swaps);
    return 0;
}
