#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>

#include "setup/progman/menuchannel.h"

namespace setup {

// One conversation with a menu server, standing in for the PROGMAN/PROGMAN
// conversation: none (no server) -> connected (the first server to answer the
// initiate) -> ended (terminated by either side, or the conversation dropped).
class MenuConversation {
public:
    enum class State { None, Connected, Ended };

    explicit MenuConversation(std::filesystem::path socketDirectory)
        : directory_(std::move(socketDirectory)) {}
    ~MenuConversation() { terminate(); }
    MenuConversation(const MenuConversation&) = delete;
    MenuConversation& operator=(const MenuConversation&) = delete;

    // Sends the initiate to every server listening in the directory and waits at
    // most `timeout` for answers. The first to answer becomes the partner; every
    // later one is sent a terminate at once. True when there is a partner.
    bool initiate(std::chrono::milliseconds timeout);

    // Sends one command and waits at most `timeout` for its acknowledgement.
    // True only for a positive one: a refusal, silence and a dropped
    // conversation are all false (the conversation then ends). `why` tells a
    // refusal's reason or what went wrong.
    bool execute(std::string_view command, std::chrono::milliseconds timeout, std::string& why);

    // Sends the terminate to the partner and forgets it.
    void terminate();

    State state() const { return state_; }

private:
    std::filesystem::path directory_;
    SocketHandle server_;
    State state_ = State::None;
};

}  // namespace setup
