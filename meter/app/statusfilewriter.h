#pragma once

#include <filesystem>
#include <string>

#include "meter/engine/meterlistener.h"

namespace meter {

class MeterModel;

// Keeps the status file that `kronodex status` reads: the meter's figures (the
// present session, the counters, the allowance, the low-balance threshold) with
// its process id, rewritten atomically (mode 0600) whenever they change, so a
// follower sees each change within the tick that made it. Registered for the
// whole run; the file goes when the writer does.
class StatusFileWriter final : public MeterListener {
public:
    StatusFileWriter(const MeterModel& model, std::filesystem::path path, long pid)
        : model_(model), path_(std::move(path)), pid_(pid) {}
    ~StatusFileWriter();
    StatusFileWriter(const StatusFileWriter&) = delete;
    StatusFileWriter& operator=(const StatusFileWriter&) = delete;

    // Writes the figures as they are now (after start-up, before the first event).
    void write();

    void countersChanged(const UsageCounters&) override { write(); }
    void connectionChanged(ConnectionShown) override { write(); }
    void refreshRequested() override { write(); }
    void clockTicked(platform::CalendarTime) override { write(); }

private:
    const MeterModel& model_;
    std::filesystem::path path_;
    long pid_;
    std::string written_;  // what the file holds; a write that changes nothing is left out
    bool failureSaid_ = false;
};

}  // namespace meter
