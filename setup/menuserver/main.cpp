// kronodex-menu: the menu server that setup starts when none is running.
//   kronodex-menu [--ready-fd N] [--idle-exit SECONDS]
// It writes one byte to N once it listens (and closes N), and ends after
// SECONDS (default 30) without a conversation, or on SIGTERM.
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/diagnostics.h"
#include "setup/menuserver/menuserver.h"

namespace {

std::atomic<bool> stopRequested{false};

extern "C" void requestStop(int) {
    stopRequested = true;
}

}  // namespace

int main(int argc, char** argv) {
    int readyFd = -1;
    long idleSeconds = 30;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--ready-fd") == 0) {
            readyFd = std::atoi(argv[i + 1]);
        } else if (std::strcmp(argv[i], "--idle-exit") == 0) {
            idleSeconds = std::atol(argv[i + 1]);
        }
    }
    struct sigaction action {};
    action.sa_handler = requestStop;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
    ::signal(SIGPIPE, SIG_IGN);

    setup::MenuServer server(setup::MenuSocketDirectory(), setup::DesktopMenu::ForUser());
    std::string why;
    if (!server.listen(why)) {
        platform::ReportFailure(why);
        return 1;
    }
    if (readyFd >= 0) {
        const char byte = 1;
        [[maybe_unused]] const ssize_t n = ::write(readyFd, &byte, 1);
        ::close(readyFd);
    }
    server.run(stopRequested, std::chrono::seconds(idleSeconds));
    return 0;
}
