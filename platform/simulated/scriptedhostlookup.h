#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/hostlookup.h"
#include "platform/hostreplies.h"

namespace platform {

// Host lookups for tests. Each lookup of a name takes the next reply scripted
// for it (the last one repeats; unscripted names never answer). A reply is due
// `afterMs` of the simulated clock after its request and is given to the
// request's handler by deliverDue(), which the test calls, or its scheduler when
// told through setWakeUp().
class ScriptedHostLookup final : public HostLookup {
public:
    struct Reply {
        std::optional<std::uint32_t> afterMs;  // nullopt: never answers
        unsigned error = 0;
        HostEntry entry;
    };
    static Reply answer(HostEntry entry, std::uint32_t afterMs = 0) {
        return {afterMs, 0, std::move(entry)};
    }
    static Reply failure(unsigned error, std::uint32_t afterMs = 0) { return {afterMs, error, {}}; }
    static Reply never() { return {std::nullopt, 0, {}}; }

    struct Request {
        int handle;
        std::string name;
        LookupReplyHandler onReply;  // a test may answer through it itself
        std::uint32_t tick;
    };

    explicit ScriptedHostLookup(const Clock& clock) : clock_(clock) {}

    void setLocalHostName(std::string name) { localName_ = std::move(name); }
    void script(const std::string& name, Reply reply) {
        scripts_[name].push_back(std::move(reply));
    }
    // Called at each request that will be answered, with the milliseconds until
    // its reply falls due: a scheduler can then call deliverDue() at that moment.
    void setWakeUp(std::function<void(std::uint32_t afterMs)> wakeUp) {
        wakeUp_ = std::move(wakeUp);
    }

    std::string localHostName() override { return localName_; }
    int startLookup(const std::string& name, LookupReplyHandler onReply) override;
    void cancel(int handle) override;
    void cancelAll() override;
    HostEntry takeReply(int handle) override;
    void preferInterface(const std::string& name) override { preferredInterface_ = name; }
    // What the engine last asked the address to come from ("" for the usual choice).
    const std::string& preferredInterface() const { return preferredInterface_; }

    // Answers every request due by now, earliest first.
    void deliverDue();
    // Tick count at which the next reply falls due, if any will.
    std::optional<std::uint32_t> nextDueTick() const;

    const std::vector<Request>& requests() const { return requests_; }
    const std::vector<int>& cancels() const { return cancels_; }
    std::size_t outstanding() const { return due_.size() + waiting_.size(); }

private:
    std::string preferredInterface_;
    struct Due {
        int handle;
        LookupReplyHandler onReply;
        std::uint32_t tick;
        Reply reply;
    };

    const Clock& clock_;
    std::function<void(std::uint32_t)> wakeUp_;
    std::string localName_ = "kronodex-test";
    std::map<std::string, std::deque<Reply>> scripts_;
    std::vector<Due> due_;      // will answer
    std::vector<int> waiting_;  // never answer, until cancelled
    HostReplies replies_;
    std::vector<Request> requests_;
    std::vector<int> cancels_;
    int nextHandle_ = 1;
};

}  // namespace platform
