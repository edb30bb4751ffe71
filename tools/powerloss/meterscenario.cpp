// The meter's run: a month reset at a start after the period ended, then a
// session logged on at once with backups every minute (the clocks twenty times
// faster), its LOGOFF and the close. Each crash state must read as a whole
// settings file, and a start on it then a quit must leave a log of whole,
// alternating entries and counters that lost nothing the settings had made
// durable.
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include "tools/powerloss/explorer.h"
#include "tools/powerloss/process.h"
#include "tools/powerloss/scenarios.h"

namespace powerloss {

namespace fs = std::filesystem;

namespace {

constexpr const char* kSettings = "config/kronodex/Kronodex.ini";
constexpr const char* kLog = "state/kronodex/Kronodex.DAT";
// The same ten hours as iHourPerMonth in prepare(), 36000 s; the balance check after a restart
// relies on the two agreeing.
constexpr int kAllowanceSeconds = 10 * 3600;

// A key of the settings text; "" when it is not there.
std::string Key(const std::string& text, const std::string& section, const std::string& key) {
    std::istringstream lines(text);
    bool inSection = false;
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        // Any other header ends the section, so a key of the same name further down is not taken
        // for this one. The carriage return has to be off by now, or no header would compare
        // equal.
        if (line.starts_with("[")) {
            inSection = line == "[" + section + "]";
        } else if (inSection && line.starts_with(key + "=")) {
            return line.substr(key.size() + 1);
        }
    }
    return "";
}

// Adds up three keys made of the prefix and a unit: with "nOrg" and only nOrgHours=3 present the
// result is 10800, as a missing key reads as "" and atoi makes that 0.
int Seconds(const std::string& text, const char* section, const char* prefix) {
    const auto part = [&](const char* unit) {
        return std::atoi(Key(text, section, std::string(prefix) + unit).c_str());
    };
    return part("Hours") * 3600 + part("Minutes") * 60 + part("Seconds");
}

// Records both phases on the real disk, then replays them while using the same home folder to
// restart the meter on each crash state. What the recorded run left there is therefore overwritten
// during the checks; only the traces, the tree read beforehand and versions_ carry over.
class MeterScenario {
public:
    MeterScenario(const ScenarioOptions& o) : o_(o) {
        home_ = fs::absolute(o.work) / "home";
        runtime_ = fs::absolute(o.work) / "runtime";
    }

    Figures run() {
        prepare();
        // Has to be read after prepare() and before record(): the model takes this tree as the
        // durable start, and the recorded run changes the folder.
        const Tree before = ReadTree(home_);
        const std::vector<Phase> phases = {{"month reset", trace("reset")},
                                           {"session", trace("session")}};
        // A run that went wrong is reported as a failure with no states, so the caller sees a
        // non-empty failure list instead of figures from a partial trace.
        if (!record(phases)) {
            Figures f;
            f.failures["the recorded run"].first =
                ("the recorded run did not go as planned: " + ReadFile(output()));
            return f;
        }
        return Explore(
            home_.string(), before, phases, o_.cap,
            [&](const CrashPoint& p, const Tree& s) { return check(p, s); },
            [&](const Phase&, const CrashModel& m) {
                // Gathers each content the running program sees under the settings path; check()
                // accepts a crash state only if its settings equal one of them.
                if (const auto settings = m.currentContent(kSettings)) {
                    versions_.insert(*settings);
                }
            });
    }

private:
    std::string trace(const char* name) const {
        return (fs::absolute(o_.work) / name).string() + ".trace";
    }
    std::string output() const { return (fs::absolute(o_.work) / "output.txt").string(); }

    // Data, cache and runtime folders lie beside home_, not in it, so they are neither in the
    // starting tree nor in a crash state. The sped-up clock is for the recorded meter only; quit
    // requests and restarts run at normal speed.
    Environment environment(bool spedUp) const {
        Environment env = {{"HOME", home_.string()},
                           {"XDG_CONFIG_HOME", (home_ / "config").string()},
                           {"XDG_STATE_HOME", (home_ / "state").string()},
                           {"XDG_DATA_HOME", (fs::absolute(o_.work) / "data").string()},
                           {"XDG_CACHE_HOME", (fs::absolute(o_.work) / "cache").string()},
                           {"XDG_RUNTIME_DIR", runtime_.string()},
                           {"TZ", "UTC"},
                           {"QT_QPA_PLATFORM", "offscreen"},
                           {"PATH", "/usr/bin:/bin"}};
        if (spedUp) {
            env["LD_PRELOAD"] = o_.faketime;
            env["FAKETIME"] = "+0 x20";
        }
        env.merge(SanitizerSettings(spedUp));
        return env;
    }

    // A period of January 2020 that has long ended, a modem known, no signs of
    // a session: the meter logs on at once.
    void prepare() {
        // Empties the whole work folder, including traces and failed states kept from an earlier
        // run.
        fs::remove_all(o_.work);
        fs::create_directories(home_ / "config/kronodex");
        fs::create_directories(home_ / "state/kronodex");
        fs::create_directories(runtime_);
        fs::permissions(runtime_, fs::perms::owner_all);
        std::string text =
            "[Service]\niMonthIndex=0\niDayOfMonth=1\niYear=2020\niDaysInMonth=31\n"
            "iHourPerMonth=10\n[Comm Port]\nnComPort=1\n";
        for (int n = 1; n <= 4; ++n) {
            text += "Device" + std::to_string(n) + "=" + (home_ / "no-tty").string() + "\n";
        }
        // Three hours charged and seven left make the allowance of ten, so the settings start out
        // balanced.
        text +=
            "[Status]\nCarrierDetect=0\nTrigger=<None>\nSeekAddress=0\nBackup=1\n"
            "[CumulTime]\nnOrgHours=3\n[LeftTime]\nnLeftHours=7\n";
        std::ofstream(home_ / kSettings) << text;
    }

    // Asks the running meter to quit until one is there to ask; then waits for
    // `meter` to end. False when it never ends.
    bool quit(Process& meter) {
        // The second condition ends the polling when the meter has already gone and no request
        // could succeed any more.
        const bool asked = WaitFor(30, [&] {
            return Run({o_.kronodex, "quit"}, environment(false), home_.string(), output(), 40) ==
                       0 ||
                   meter.wait(0) >= 0;
        });
        return asked && meter.wait(30) >= 0;
    }

    std::string settings() const { return ReadFile((home_ / kSettings).string()); }

    bool record(const std::vector<Phase>& phases) {
        {
            // The inner block ends this Process before the second meter starts. The year is looked
            // at only after the quit has succeeded, because the reset is not saved before that.
            Process meter(Traced(phases[0].traceFile, {o_.kronodex}), environment(true),
                          home_.string(), output());
            // The reset is saved once its notice is answered; a quit answers it.
            if (!WaitFor(30, [&] { return !Key(settings(), "Special", "hwnd").empty(); }) ||
                !quit(meter) || Key(settings(), "Service", "iYear") == "2020") {
                return false;
            }
        }
        Process meter(Traced(phases[1].traceFile, {o_.kronodex}), environment(true), home_.string(),
                      output());
        // A set, since polling sees the same backup time many times over; o_.backups counts
        // distinct times, and one equal to the logon time is not a backup yet.
        std::set<std::string> backups;
        const bool ran = WaitFor(60, [&] {
            const std::string on = Key(settings(), "LastLogON", "Time");
            const std::string backup = Key(settings(), "LastLogON", "BackupTime");
            if (on.size() > 2 && backup.size() > 2 && backup != on) {
                backups.insert(backup);
            }
            return backups.size() >= o_.backups;
        });
        // quit() stands first so that the meter is told to end even when the backups did not come
        // in time.
        return quit(meter) && ran;
    }

    // The meter started on the state and told to quit: what it leaves.
    std::string restart(const Tree& state) {
        // The runtime folder is made anew as well, so nothing a previous meter left in it reaches
        // this start.
        WriteTree(home_.string(), state);
        fs::remove_all(runtime_);
        fs::create_directories(runtime_);
        fs::permissions(runtime_, fs::perms::owner_all);
        Process meter({o_.kronodex}, environment(false), home_.string(), output());
        return quit(meter) ? "" : "the meter started on it did not end when told to quit";
    }

    // The two tests on the state itself come first, as they need no program started. The restart
    // then changes the files on disk, which is why the durable settings are taken from the model.
    std::string check(const CrashPoint& point, const Tree& state) {
        const auto settings = state.find(kSettings);
        if (settings == state.end()) {
            return "the settings file is gone";
        }
        if (!versions_.contains(settings->second.content)) {
            return "the settings file is no version the meter wrote whole:\n" +
                   settings->second.content;
        }
        const std::string durable = point.model.durableContent(kSettings).value_or("");
        if (std::string failure = restart(state); !failure.empty()) {
            return failure;
        }
        std::string failure = checkAfterRestart(point, durable);
        keep(failure, state);
        return failure;
    }

    // Reads the files as the restarted meter left them, so it is only meaningful right after
    // restart() has succeeded.
    std::string checkAfterRestart(const CrashPoint& point, const std::string& durable) const {
        const std::string text = settings();
        const std::string log = ReadFile((home_ / kLog).string());
        // The dot matches no line end, so an entry cut short or run into the next fails the match.
        // An empty log passes.
        static const std::regex entries(
            "((LOGON  -> .{24}\r\r\n)|(LOGOFF -> .{24}      "
            "\\(\\d\\d:\\d\\d:\\d\\d\\)\r\n\r\r\n))*");
        if (!std::regex_match(log, entries)) {
            return "after a restart the log holds more than whole entries:\n" + log;
        }
        static const std::regex event("(LOGON|LOGOFF) +-> ");
        // Holds the word the next entry must have. LOGON, LOGOFF ends with LOGON expected again; a
        // lone LOGON leaves LOGOFF expected and is reported below.
        std::string expected = "LOGON";
        for (auto it = std::sregex_iterator(log.begin(), log.end(), event);
             it != std::sregex_iterator(); ++it) {
            if ((*it)[1] != expected) {
                return "after a restart the log does not alternate LOGON and LOGOFF:\n" + log;
            }
            expected = expected == "LOGON" ? "LOGOFF" : "LOGON";
        }
        if (expected != "LOGON") {
            return "after a restart and a quit a LOGON has no LOGOFF:\n" + log;
        }
        // In debit mode the balance is time beyond the allowance: 11 h charged with 1 h of debit
        // gives 11 - 1 = 10, where otherwise 3 h charged and 7 h left give 3 + 7 = 10.
        const bool debit = Key(text, "LeftTime", "DebitMode") == "1";
        const int charged = Seconds(text, "CumulTime", "nOrg");
        const int balance = Seconds(text, "LeftTime", "nLeft");
        if ((debit ? charged - balance : charged + balance) != kAllowanceSeconds) {
            return "charged and balance no longer make the allowance:\n" + text;
        }
        if (Key(text, "Service", "iYear") == "2020") {
            return "the ended period was not reset";
        }
        // Not asked of the month reset, where the charged time rightly falls from three hours to
        // zero. In the session it may grow but not shrink: 120 s durable and 100 s after the
        // restart is a failure.
        if (point.phase.name == "session" && charged < Seconds(durable, "CumulTime", "nOrg")) {
            return "counted time the settings had made durable is lost: " +
                   std::to_string(charged) + " s charged after, " +
                   std::to_string(Seconds(durable, "CumulTime", "nOrg")) + " s durable before";
        }
        return "";
    }

    // The first state that fails each way, for a look at it by hand.
    void keep(const std::string& failure, const Tree& state) {
        if (failure.empty()) {
            return;
        }
        // The number is taken before the insert, so the first kind goes to failed-0 and the next
        // to failed-1; a kind already in the set writes nothing.
        const fs::path kept = fs::absolute(o_.work) / ("failed-" + std::to_string(kept_.size()));
        if (kept_.insert(failure.substr(0, failure.find('\n'))).second) {
            WriteTree(kept.string(), state);
        }
    }

    ScenarioOptions o_;
    std::set<std::string> kept_;
    fs::path home_, runtime_;
    std::set<std::string> versions_;
};

}  // namespace

Figures RunMeterScenario(const ScenarioOptions& options) {
    MeterScenario scenario(options);
    return scenario.run();
}

}  // namespace powerloss
