/*
 * Runs the client side of a conversation with one menu server. initiate asks every socket in the
 * directory that accepts a connection and keeps the first valid answer as server_; execute then
 * sends commands over it one at a time, each waiting for its acknowledgement. state_ and server_
 * change together: while the state is Connected the handle is valid, and each path that ends the
 * conversation empties it. Waits run against a steady-clock deadline, so stray messages do not
 * prolong them.
 */
#include "setup/progman/menuconversation.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/diagnostics.h"

namespace setup {

namespace {

using Clock = std::chrono::steady_clock;

// Connects to one server's socket without blocking; an invalid handle for a
// socket no one listens on (its server ended without removing it: it is removed
// here, the directory being this user's alone) or a peer of another user.
SocketHandle connectTo(const std::filesystem::path& socketPath) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string name = socketPath.string();
    // The name must fit with its terminating zero: with Linux's 108-byte sun_path, 107 characters
    // pass and 108 are turned away.
    if (name.size() >= sizeof address.sun_path) {
        return {};
    }
    std::memcpy(address.sun_path, name.c_str(), name.size() + 1);
    SocketHandle fd(::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!fd) {
        return {};
    }
    if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        // Only a refused connection shows that no one listens. Other errors, such as EAGAIN from a
        // server whose queue is full, leave the socket file in place.
        if (errno == ECONNREFUSED) {
            ::unlink(name.c_str());
        }
        return {};
    }
    if (!PeerIsSameUser(fd.get())) {
        platform::ReportFailure("ignoring the menu server at " + name + ": another user's");
        return {};
    }
    return fd;
}

// Never returns a negative number, because poll takes one as "wait for ever". A deadline already
// past gives 0, which still picks up a message that has arrived.
int remainingMs(Clock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

}  // namespace

bool MenuConversation::initiate(std::chrono::milliseconds timeout) {
    terminate();
    // terminate leaves Ended after an earlier conversation, and the loop below takes a partner
    // only while the state is None.
    state_ = State::None;
    std::string why;
    if (!PrepareMenuSocketDirectory(directory_, why)) {
        platform::ReportFailure(why);
        return false;
    }
    std::vector<SocketHandle> asked;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(directory_, error)) {
        if (!entry.is_socket(error)) {
            continue;
        }
        SocketHandle fd = connectTo(entry.path());
        if (fd && SendMenuMessage(fd.get(), kInitiateMessage)) {
            asked.push_back(std::move(fd));
        }
    }
    // Every server asked gets until the deadline to answer; answers are taken in
    // the order they arrive.
    const Clock::time_point deadline = Clock::now() + timeout;
    std::size_t pending = asked.size();
    while (pending > 0) {
        std::vector<pollfd> waits;
        for (const SocketHandle& fd : asked) {
            // poll skips entries with a negative descriptor, so a server already dealt with keeps
            // its place and the indexes of waits and asked stay matched.
            waits.push_back({fd ? fd.get() : -1, POLLIN, 0});
        }
        const int ready = ::poll(waits.data(), waits.size(), remainingMs(deadline));
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        // Time is up or poll failed. A partner found in an earlier round is kept; servers still
        // silent are closed with asked, without a terminate.
        if (ready <= 0) {
            break;
        }
        for (std::size_t i = 0; i < waits.size(); ++i) {
            if (waits[i].fd < 0 || waits[i].revents == 0) {
                continue;
            }
            // Any event settles this server, be it an answer, a wrong text or a hang-up. Moving
            // the handle out empties its slot for the next round, and the connection closes at the
            // end of this pass unless it becomes server_.
            --pending;
            SocketHandle fd = std::move(asked[i]);
            const MenuMessage answer = ReceiveMenuMessage(fd.get(), std::chrono::milliseconds(0));
            if (answer.status != Received::Message || answer.text != kInitiateAnswer) {
                continue;
            }
            // Answers found ready in the same round are taken in list order. The loop goes on
            // after a partner is found, so one silent server among three makes initiate last the
            // whole timeout.
            if (state_ == State::None) {
                server_ = std::move(fd);
                state_ = State::Connected;
            } else {
                // A single partner: every later answer is ended at once.
                SendMenuMessage(fd.get(), kTerminateMessage);
            }
        }
    }
    return state_ == State::Connected;
}

bool MenuConversation::execute(std::string_view command, std::chrono::milliseconds timeout,
                               std::string& why) {
    if (state_ != State::Connected) {
        why = "no menu server";
        return false;
    }
    // The prefix takes 8 of the 4096 bytes, so a command may have up to 4088. A longer one fails
    // here like a lost connection and ends the conversation.
    if (!SendMenuMessage(server_.get(), std::string(kExecutePrefix) + std::string(command))) {
        why = "the menu server cannot be reached";
        server_.reset();
        state_ = State::Ended;
        return false;
    }
    // Only the acknowledgement counts; the server may also end the conversation.
    const Clock::time_point deadline = Clock::now() + timeout;
    for (;;) {
        const MenuMessage reply =
            ReceiveMenuMessage(server_.get(), std::chrono::milliseconds(remainingMs(deadline)));
        if (reply.status == Received::Timeout) {
            why = "the menu server did not answer in time";
            // Ending the conversation keeps a late acknowledgement from being read as the answer
            // to the next command.
            terminate();
            return false;
        }
        if (reply.status == Received::Closed || reply.text == kTerminateMessage) {
            why = "the menu server ended the conversation";
            server_.reset();
            state_ = State::Ended;
            return false;
        }
        if (reply.text == kPositiveAck) {
            return true;
        }
        // A refusal leaves the state Connected, so further commands can follow. From "ACK 0000
        // disk full" the reason is what starts at position 9, "disk full"; a bare "ACK 0000" gets
        // the general text. Any other message is skipped and the wait goes on.
        if (reply.text.rfind(kNegativeAckPrefix, 0) == 0) {
            why = reply.text.size() > kNegativeAckPrefix.size() + 1
                      ? reply.text.substr(kNegativeAckPrefix.size() + 1)
                      : "the menu server refused the command";
            return false;
        }
    }
}

void MenuConversation::terminate() {
    if (state_ == State::Connected && server_) {
        SendMenuMessage(server_.get(), kTerminateMessage);
    }
    // Only a conversation that was connected becomes Ended; None stays None, so calling this twice
    // or without a partner does no harm.
    if (state_ == State::Connected) {
        state_ = State::Ended;
    }
    server_.reset();
}

}  // namespace setup
