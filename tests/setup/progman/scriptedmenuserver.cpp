/*
 * Plays a menu server for the tests on a thread of its own, with one client at a time. The
 * constructor opens the socket and starts the thread, which answers by the script and records each
 * command; the destructor stops it and removes the socket. The test thread reads the record under
 * a mutex and the flags as atomics.
 */
#include "tests/setup/progman/scriptedmenuserver.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

#include "setup/progman/menuchannel.h"

namespace setuptest {

using namespace setup;

ScriptedMenuServer::ScriptedMenuServer(const std::filesystem::path& directory,
                                       const std::string& name, ServerScript script)
    : script_(script), path_(directory / name) {
    std::filesystem::create_directories(directory);
    // The conversation does not use a directory that others may enter, and the usual creation mask
    // would leave it open to them.
    std::filesystem::permissions(directory, std::filesystem::perms::owner_all);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The address was zeroed and the last byte is left out, so the path always ends in a null.
    std::strncpy(address.sun_path, path_.c_str(), sizeof address.sun_path - 1);
    listener_ = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    ::bind(listener_, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    ::listen(listener_, 4);
    // Started last, because serve uses the listening socket at once.
    thread_ = std::thread([this] { serve(); });
}

ScriptedMenuServer::~ScriptedMenuServer() {
    stop_ = true;
    // Joined before the socket is closed, so the thread never polls a closed descriptor.
    thread_.join();
    ::close(listener_);
    ::unlink(path_.c_str());
}

std::vector<std::string> ScriptedMenuServer::commands() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return commands_;
}

void ScriptedMenuServer::serve() {
    int client = -1;
    while (!stop_) {
        // While a client is connected only that client is watched, and further connections wait in
        // the backlog.
        pollfd wait{client >= 0 ? client : listener_, POLLIN, 0};
        // The 20 ms bound lets the loop notice stop_ when nothing arrives.
        if (::poll(&wait, 1, 20) <= 0) {
            continue;
        }
        if (client < 0) {
            client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            continue;
        }
        const MenuMessage message = ReceiveMenuMessage(client, std::chrono::milliseconds(0));
        if (message.status != Received::Message) {
            ::close(client);
            client = -1;
            continue;
        }
        if (message.text == kInitiateMessage) {
            if (script_.answersInitiate) {
                std::this_thread::sleep_for(script_.initiateDelay);
                initiated_ = true;
                SendMenuMessage(client, kInitiateAnswer);
            }
        } else if (message.text == kTerminateMessage) {
            terminated_ = true;
        } else if (message.text.rfind(kExecutePrefix, 0) == 0) {
            int index;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                commands_.push_back(message.text.substr(kExecutePrefix.size()));
                // Counted over all connections, since the record is never cleared.
                index = static_cast<int>(commands_.size()) - 1;
            }
            if (index == script_.dropAt) {
                ::close(client);
                // The next round watches the listener again.
                client = -1;
            } else if (script_.silentFrom < 0 || index < script_.silentFrom) {
                SendMenuMessage(client, index == script_.refuseCommand
                                            ? std::string(kNegativeAckPrefix) +
                                                  (script_.reason.empty() ? "" : " ") +
                                                  script_.reason
                                            : std::string(kPositiveAck));
            }
        }
    }
    if (client >= 0) {
        ::close(client);
    }
}

}  // namespace setuptest
