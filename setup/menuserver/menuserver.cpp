/*
 * Serves menu conversations over a local socket from a single thread. After listen has bound the
 * socket, run polls it together with the open clients, passes each received message to answer and
 * sends back the reply; answer keeps the order of initiate, execute and terminate, and hands
 * command texts to execute, which calls the conversation's menu. Because everything happens in one
 * loop, the conversations need no locking, but a slow menu write delays the other clients.
 */
#include "setup/menuserver/menuserver.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/diagnostics.h"
#include "setup/progman/commandtext.h"

namespace setup {

MenuServer::MenuServer(std::filesystem::path socketDirectory, DesktopMenu menu)
    : directory_(std::move(socketDirectory)), menu_(std::move(menu)) {}

// listener_ is set only once listen has fully succeeded, so a server that never listened removes
// nothing.
MenuServer::~MenuServer() {
    if (listener_) {
        ::unlink(socketPath_.c_str());
    }
}

bool MenuServer::listen(std::string& why) {
    if (!PrepareMenuSocketDirectory(directory_, why)) {
        return false;
    }
    socketPath_ = directory_ / ("server-" + std::to_string(::getpid()));
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string name = socketPath_.string();
    // Equality is refused too, because the copy below includes the terminating zero.
    if (name.size() >= sizeof address.sun_path) {
        why = "the socket path " + name + " is too long";
        return false;
    }
    std::memcpy(address.sun_path, name.c_str(), name.size() + 1);
    // SOCK_SEQPACKET keeps message boundaries, so one receive yields one message and no framing is
    // needed.
    SocketHandle fd(::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0));
    ::unlink(name.c_str());  // a socket left by an earlier process of this id
    if (!fd || ::bind(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(fd.get(), 16) != 0) {
        why = "cannot listen on " + name + ": " + std::strerror(errno);
        return false;
    }
    listener_ = std::move(fd);
    return true;
}

void MenuServer::run(const std::atomic<bool>& stop, std::chrono::milliseconds idleExit,
                     const std::function<Clock::time_point()>& now) {
    // Keyed by descriptor, while `clients` owns the sockets. An entry is added and removed in both
    // together, which is why the lookup with at() below finds its conversation.
    std::map<int, Conversation> conversations;
    std::vector<SocketHandle> clients;
    Clock::time_point idleSince = now();
    while (!stop) {
        if (clients.empty() && idleExit.count() > 0 && now() - idleSince >= idleExit) {
            return;
        }
        // Without its socket no one can reach the server (its directory was removed).
        std::error_code error;
        if (!std::filesystem::is_socket(socketPath_, error)) {
            return;
        }
        // Rebuilt each round with the listener at index 0. A client accepted in this round is
        // therefore first polled in the next one.
        std::vector<pollfd> waits{{listener_.get(), POLLIN, 0}};
        for (const SocketHandle& client : clients) {
            waits.push_back({client.get(), POLLIN, 0});
        }
        // The 200 ms bound makes the loop return to its stop, idle and socket checks even when
        // nothing arrives.
        if (::poll(waits.data(), waits.size(), 200) <= 0) {
            continue;
        }
        if (waits[0].revents & POLLIN) {
            SocketHandle client(::accept4(listener_.get(), nullptr, nullptr, SOCK_CLOEXEC));
            if (client && PeerIsSameUser(client.get())) {
                // Each conversation starts from its own copy of menu_, so the group one client
                // opens does not become the current group of another.
                conversations.emplace(client.get(), Conversation{false, menu_});
                clients.push_back(std::move(client));
            }
        }
        // Iterates over the snapshot and not over `clients`, which shrinks when a conversation
        // ends. Accepting comes before this loop, so a descriptor freed here cannot be reused by a
        // new client within the same round.
        for (std::size_t i = 1; i < waits.size(); ++i) {
            if (waits[i].revents == 0) {
                continue;
            }
            const int fd = waits[i].fd;
            const MenuMessage message = ReceiveMenuMessage(fd, std::chrono::milliseconds(0));
            bool ended = message.status != Received::Message;
            if (!ended) {
                const std::string reply = answer(conversations.at(fd), message.text, ended);
                if (!reply.empty()) {
                    SendMenuMessage(fd, reply);
                }
            }
            if (ended) {
                conversations.erase(fd);
                std::erase_if(clients, [fd](const SocketHandle& c) { return c.get() == fd; });
                // The idle period counts from the end of the latest conversation, not from its
                // start.
                idleSince = now();
            }
        }
    }
}

// Terminate is tested first so that it ends a conversation in either state, but it is echoed only
// after an initiate. A second initiate falls through to the negative answer and leaves the
// conversation open.
std::string MenuServer::answer(Conversation& conversation, std::string_view message, bool& ended) {
    if (message == kTerminateMessage) {
        ended = true;
        return conversation.initiated ? std::string(kTerminateMessage) : std::string();
    }
    if (!conversation.initiated) {
        if (message == kInitiateMessage) {
            conversation.initiated = true;
            return std::string(kInitiateAnswer);
        }
        ended = true;  // another service or topic: no answer
        return {};
    }
    if (message.rfind(kExecutePrefix, 0) == 0) {
        return execute(conversation, message.substr(kExecutePrefix.size()));
    }
    return std::string(kNegativeAckPrefix) + " unknown message";
}

// A refusal is both reported here and returned to the client with its reason; the conversation
// goes on, so the client decides whether to stop. Command names are matched with case.
// "[AddItem(/opt/k/kronodex,Kronodex)]" gives the program /opt/k/kronodex and the single field
// "Kronodex".
std::string MenuServer::execute(Conversation& conversation, std::string_view text) {
    const auto command = ParseMenuCommand(text);
    std::string why;
    bool done = false;
    if (!command) {
        why = "not a command";
    } else if (command->name == "CreateGroup" && !command->params.empty() &&
               command->params.size() <= 2 && !command->params[0].empty()) {
        done = conversation.menu.createGroup(
            command->params[0], command->params.size() > 1 ? command->params[1] : "", why);
    } else if (command->name == "AddItem" && !command->params.empty()) {
        const std::vector<std::string> fields(command->params.begin() + 1, command->params.end());
        done = conversation.menu.addItem(command->params[0], fields, why);
    } else {
        why = "unknown command or wrong parameters: " + std::string(text);
    }
    if (done) {
        return std::string(kPositiveAck);
    }
    platform::ReportFailure(why);
    return std::string(kNegativeAckPrefix) + " " + why;
}

}  // namespace setup
