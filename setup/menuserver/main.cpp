// kronodex-menu: the menu server that setup starts when none is running.
//   kronodex-menu [--ready-fd N] [--idle-exit SECONDS]
// It writes one byte to N once it listens (and closes N), and ends after
// SECONDS (default 30) without a conversation, or on SIGTERM.
#include <unistd.h>

#include <atomic>
#include <charconv>
#include <csignal>
#include <cstdio>
#include <optional>
#include <string>

#include "platform/diagnostics.h"
#include "setup/commandline/optionreader.h"
#include "setup/menuserver/menuserver.h"

namespace {

constexpr const char* kUsage =
    "usage: kronodex-menu [--ready-fd N] [--idle-exit SECONDS]\n"
    "       kronodex-menu --help | --version\n";

constexpr setup::KnownOption kOptions[] = {
    {"ready-fd", true}, {"idle-exit", true}, {"help", false}, {"version", false}};

// A whole number from 0 to `largest`, nothing else.
std::optional<long> wholeNumber(const std::string& text, long largest) {
    long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops at the first character that does not fit, so "30s" parses as 30 and the end
    // check rejects it. It also accepts a minus sign, hence the test for negative values.
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || value < 0 ||
        value > largest) {
        return std::nullopt;
    }
    return value;
}

// Links the signal handler to MenuServer::run, which reads it once per round, so a stop never cuts
// a message short.
std::atomic<bool> stopRequested{false};

extern "C" void requestStop(int) {
    stopRequested = true;
}

}  // namespace

int main(int argc, char** argv) {
    setup::OptionReader options(kOptions);
    std::string error;
    // -1 means no descriptor was given, a value wholeNumber cannot return. A nullopt comes with an
    // error text and leads to the usage exit, so both hold a value when dereferenced below.
    std::optional<long> readyFd = -1, idleSeconds = 30;
    if (options.read(argc, argv, error)) {
        if (const auto text = options.value("ready-fd")) {
            readyFd = wholeNumber(*text, 1 << 20);
            error = readyFd ? "" : "--ready-fd needs a file descriptor number, not '" + *text + "'";
        }
        if (const auto text = options.value("idle-exit"); text && error.empty()) {
            // The limit keeps later time arithmetic in range: 2^30 seconds are about 1.07e18
            // nanoseconds, and 64 bits hold about 9.2e18.
            idleSeconds = wholeNumber(*text, 1L << 30);
            error = idleSeconds ? "" : "--idle-exit needs a number of seconds, not '" + *text + "'";
        }
    }
    if (!error.empty()) {
        std::fprintf(stderr, "kronodex-menu: %s\n%s", error.c_str(), kUsage);
        return 2;
    }
    if (options.given("help")) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (options.given("version")) {
        std::puts("kronodex-menu (Kronodex) " KX_VERSION);
        return 0;
    }
    // Installed before the socket exists, so an early SIGTERM still ends through run and the
    // destructor that removes the socket. With SIGPIPE ignored, writing to a departed reader fails
    // instead of killing the server.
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
    // Comes after listen, because StartMenuServer takes this byte as the sign that a client can
    // connect.
    if (*readyFd >= 0) {
        const char byte = 1;
        [[maybe_unused]] const ssize_t n = ::write(static_cast<int>(*readyFd), &byte, 1);
        ::close(static_cast<int>(*readyFd));
    }
    server.run(stopRequested, std::chrono::seconds(*idleSeconds));
    return 0;
}
