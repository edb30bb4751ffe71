#pragma once

#include <chrono>
#include <deque>
#include <optional>
#include <string>

// A modem stand-in on a pseudo-terminal: the program under test opens the slave
// side as if it were a serial port; this side reads its commands from the master
// and answers "AT" as configured. A pseudo-terminal has no modem lines, so there
// is no carrier to raise.
class PtyModem {
public:
    struct Options {
        bool echo = false;              // send the command back before answering
        std::string answer = "OK\r\n";  // empty: stay silent
        int delayMs = 0;                // answer this long after the command
    };

    explicit PtyModem(Options options) : options_(std::move(options)) {}
    ~PtyModem();
    PtyModem(const PtyModem&) = delete;
    PtyModem& operator=(const PtyModem&) = delete;

    // Opens the pair; false (with errno set) when the system has no ptys left.
    bool open();
    const std::string& slavePath() const { return slavePath_; }
    int masterFd() const { return master_; }

    // Serves until `stopFd` becomes readable or reaches end of file (its parent's
    // pipe), or the master fails.
    void serve(int stopFd);

private:
    using Clock = std::chrono::steady_clock;
    void onInput(const char* data, std::size_t length);
    void onCommand(const std::string& command);
    void sendDueAnswers();
    int msUntilNextAnswer() const;

    Options options_;
    int master_ = -1;
    int slave_ = -1;  // kept open so the master never sees a hang-up between users
    std::string slavePath_;
    std::string line_;
    std::deque<Clock::time_point> answersDue_;
};
