#pragma once

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <string>

#include "setup/menuserver/desktopentries.h"
#include "setup/progman/menuchannel.h"

namespace setup {

// A menu server: listens on its own socket in the socket directory, answers
// the initiate of setup, and turns each conversation's CreateGroup and AddItem
// commands into entries of `menu`. Only peers of the same user are served.
class MenuServer {
public:
    MenuServer(std::filesystem::path socketDirectory, DesktopMenu menu);
    ~MenuServer();  // removes its socket
    MenuServer(const MenuServer&) = delete;
    MenuServer& operator=(const MenuServer&) = delete;

    bool listen(std::string& why);
    const std::filesystem::path& socketPath() const { return socketPath_; }

    // Serves until `stop` is set, or until no conversation has been open for
    // `idleExit` (0: never), as `now` tells the time.
    using Clock = std::chrono::steady_clock;
    void run(const std::atomic<bool>& stop, std::chrono::milliseconds idleExit,
             const std::function<Clock::time_point()>& now = Clock::now);

    // The answer to one message of a conversation ("" for none); `ended` is set
    // when the conversation is over. Public for tests of the command handling.
    struct Conversation {
        bool initiated = false;
        DesktopMenu menu;
    };
    std::string answer(Conversation& conversation, std::string_view message, bool& ended);

private:
    std::string execute(Conversation& conversation, std::string_view command);

    std::filesystem::path directory_;
    DesktopMenu menu_;
    std::filesystem::path socketPath_;
    SocketHandle listener_;
};

}  // namespace setup
