#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>

#include "setup/inf/setupinf.h"

namespace setup {

struct ProgmanOptions {
    // Where the servers' sockets are (MenuSocketDirectory()).
    std::filesystem::path socketDirectory;
    // Starts a menu server when none answers; true once it listens.
    std::function<bool()> startServer;
    std::chrono::milliseconds initiateTimeout{2000};
    // The bound on each acknowledgement: silence longer than this is a refusal.
    std::chrono::milliseconds ackTimeout{10000};
    // Each failure's reason (ReportFailure when empty).
    std::function<void(const std::string&)> report;
};

// Creates the group of [App] DefPMGroup and one item per [PM Info] entry whose
// file was installed, in a conversation with the first menu server to answer
// (started once when none does). The first refused or unanswered command ends
// the sequence. True when every command sent was accepted, and at once when the
// description names neither a group nor an item.
bool AddProgmanGroup(const SetupInf& inf, const ProgmanOptions& options);

// Starts `program` detached (its own session, not our child) with
// "--ready-fd N" and waits at most `timeout` for it to say it listens.
bool StartMenuServer(const std::filesystem::path& program, std::chrono::milliseconds timeout);

}  // namespace setup
