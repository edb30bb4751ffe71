#pragma once

#include <atomic>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace setuptest {

// A menu server on a real socket in the given directory that follows a script,
// served by a thread of the test: it records every command it is sent.
struct ServerScript {
    bool answersInitiate = true;
    std::chrono::milliseconds initiateDelay{0};
    int refuseCommand = -1;          // the index of the command refused (0: the group)
    int silentFrom = -1;             // from this command on, no acknowledgement
    int dropAt = -1;                 // at this command the connection is closed
    std::string reason = "refused";  // of a refusal ("" for none)
};

class ScriptedMenuServer {
public:
    ScriptedMenuServer(const std::filesystem::path& directory, const std::string& name,
                       ServerScript script);
    ~ScriptedMenuServer();

    std::vector<std::string> commands() const;
    bool initiated() const { return initiated_; }
    bool terminated() const { return terminated_; }

private:
    void serve();

    ServerScript script_;
    std::filesystem::path path_;
    int listener_ = -1;
    std::atomic<bool> stop_{false};
    std::atomic<bool> initiated_{false};
    std::atomic<bool> terminated_{false};
    mutable std::mutex mutex_;
    std::vector<std::string> commands_;
    std::thread thread_;
};

}  // namespace setuptest
