/*
 * Holds setup's side of the menu conversation to scripted servers on sockets in a temporary
 * directory, and in one test to the real server program. The table-driven cases run
 * AddProgmanGroup from a parsed description to the commands a server records, and compare its
 * result with how that server behaved. The later tests drive MenuConversation directly: initiate
 * picks a partner, execute sends one command and waits for its answer, terminate ends it. Servers
 * take in messages on their own threads, so checks of what reached them after the last answer poll
 * instead of looking once.
 */
#include "setup/progman/addprogmangroup.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "setup/progman/commandtext.h"
#include "setup/progman/menuconversation.h"
#include "tests/setup/progman/scriptedmenuserver.h"
#include "tests/setup/support/scopedenv.h"
#include "tests/support/tempdir.h"
#include "tests/support/waitfor.h"

using namespace setup;
using namespace std::chrono_literals;
using setuptest::ScriptedMenuServer;
using setuptest::ServerScript;

namespace {

// Waits a little for a server thread to take in what was sent to it.
template <typename Condition>
bool eventually(Condition condition) {
    // At most 200 sleeps of 10 ms, so a condition that stays false costs about two seconds.
    for (int i = 0; i < 200 && !condition(); ++i) {
        std::this_thread::sleep_for(10ms);
    }
    // Evaluated once more after the loop, which catches a change during the last sleep; the
    // condition must therefore bear being called again after it was true.
    return condition();
}

// Three items; the second's file (HELP.TXT) is not installed.
SetupInf installedDescription(const std::string& groupLine = "DefPMGroup=TICK.GRP,Tick Wise") {
    // The [PM Info] names are upper case while the installed names of the meter and the menu are
    // lower case; the expected commands carry the installed spelling, so the match has to ignore
    // case.
    const std::string text = "[App]\r\n" + groupLine +
                             "\r\n[Files]\r\n"
                             "Meter, 1 - 1: KRONODEX, 1: kronodex, N\r\n"
                             "Help, 1 - 1: HELP.TX_, 1: HELP.TXT, N\r\n"
                             "Menu, 1 - 1: KRONODEX.MEN, 1: kronodex-menu, N\r\n"
                             "[PM Info]\r\nKRONODEX, Tick Wise, 2\r\nHELP.TXT, Help\r\n"
                             "KRONODEX-MENU, Menu\r\n[End]\r\n";
    SetupInf inf;
    // EXPECT, not ASSERT: a fatal gtest assertion returns without a value and does not compile in
    // a function that returns one.
    EXPECT_EQ(ParseSetupInf(text, inf), InfLoaded);
    // The numbers are positions in [Files]. Position 1, HELP.TXT, gets no directory, and that is
    // what makes it count as not installed.
    inf.SetFileInstalledDir(0, "/opt/tick");
    // The trailing slash is deliberate input: kItem2 expects /opt/tick/kronodex-menu, with no
    // doubled slash.
    inf.SetFileInstalledDir(2, "/opt/tick/");
    return inf;
}

// The description gives the file first and the name second (TICK.GRP,Tick Wise); the command has
// them the other way round.
const std::string kGroup = "[CreateGroup(Tick Wise,TICK.GRP)]";
// Everything after the program in the [PM Info] line is passed on, here the text and the 2 that
// follows it.
const std::string kItem1 = "[AddItem(/opt/tick/kronodex,Tick Wise, 2)]";
const std::string kItem2 = "[AddItem(/opt/tick/kronodex-menu,Menu)]";

// One row of the table: which servers exist, and what AddProgmanGroup must return and send. The
// name becomes part of the test's name, so it must be unique and hold only letters, digits and
// underscores.
struct ConversationCase {
    const char* name;
    std::vector<ServerScript> servers;    // listening before setup starts
    // Empty means that the start brings up nothing, although startServer still reports success.
    std::optional<ServerScript> started;  // what the start of a server brings up
    bool expected;
    // The commands of servers[0], which is the started server when none was listening. A command
    // that was refused, left unanswered or cut off still counts as received.
    std::vector<std::string> firstServerGets;
};

class ConversationTest : public testing::TestWithParam<ConversationCase> {};

TEST_P(ConversationTest, SendsWhatTheServersAllow) {
    const ConversationCase& c = GetParam();
    testsupport::TempDir runtime;
    const auto directory = runtime.path() / "kronodex-menu";
    // Held by pointer because startServer may add to the vector during the call; growing it must
    // not move a server whose thread is running.
    std::vector<std::unique_ptr<ScriptedMenuServer>> servers;
    for (std::size_t i = 0; i < c.servers.size(); ++i) {
        servers.push_back(std::make_unique<ScriptedMenuServer>(
            directory, "server-" + std::to_string(i), c.servers[i]));
    }
    int starts = 0;
    ProgmanOptions options;
    options.socketDirectory = directory;
    // Short, so that the silent server costs only 300 ms, yet longer than the 100 ms slowToAnswer
    // takes: its answer still falls inside the wait for the initiate.
    options.ackTimeout = 300ms;
    options.initiateTimeout = 300ms;
    options.report = [](const std::string&) {};
    options.startServer = [&] {
        ++starts;
        if (c.started) {
            servers.push_back(
                std::make_unique<ScriptedMenuServer>(directory, "started", *c.started));
        }
        // True even when nothing was brought up. The case no_server_none_starts thus shows that a
        // reported start is not enough: without a server that answers, the result is false.
        return true;
    };

    EXPECT_EQ(AddProgmanGroup(installedDescription(), options), c.expected);

    // The start happens only when no server was listening, and only once.
    EXPECT_EQ(starts, c.servers.empty() ? 1 : 0);
    // Only the case without any server gets here with an empty vector; servers[0] below would be
    // out of range.
    if (servers.empty()) {
        return;
    }
    EXPECT_EQ(servers[0]->commands(), c.firstServerGets);
    for (std::size_t i = 1; i < servers.size(); ++i) {
        // Later answers are ended at once and get no command.
        EXPECT_TRUE(servers[i]->commands().empty());
        EXPECT_TRUE(eventually([&] { return servers[i]->terminated(); }));
    }
}

// The default script answers the initiate and accepts the commands; the functions below each
// change one thing about it.
ServerScript accepting() {
    return {};
}
// Commands count from 0: in the table 0 is the group and 1 the first item, so refusing(1) lets the
// group through and the server records kGroup and kItem1.
ServerScript refusing(int command) {
    ServerScript s;
    s.refuseCommand = command;
    return s;
}
ServerScript silentFrom(int command) {
    ServerScript s;
    s.silentFrom = command;
    return s;
}
// Late enough to lose against a server that answers at once, early enough to be heard within the
// waits used here.
ServerScript slowToAnswer() {
    ServerScript s;
    s.initiateDelay = 100ms;
    return s;
}
// Unlike silentFrom, which fails a conversation already begun, this one never lets it begin.
ServerScript mute() {
    ServerScript s;
    s.answersInitiate = false;
    return s;
}
ServerScript droppingAt(int command) {
    ServerScript s;
    s.dropAt = command;
    return s;
}

// In the third field {} is an empty optional, no server at all, and not a default script; a
// well-behaved started server has to be written accepting(). The failing rows stop at the first
// command without a positive answer, so kItem2 is absent from them.
INSTANTIATE_TEST_SUITE_P(
    Servers, ConversationTest,
    testing::Values(
        ConversationCase{"one_server_items_not_installed_skipped",
                         {accepting()},
                         {},
                         true,
                         {kGroup, kItem1, kItem2}},
        ConversationCase{"no_server_none_starts", {}, {}, false, {}},
        ConversationCase{"no_server_one_started", {}, accepting(), true, {kGroup, kItem1, kItem2}},
        ConversationCase{"two_servers_first_answer_wins",
                         {accepting(), slowToAnswer()},
                         {},
                         true,
                         {kGroup, kItem1, kItem2}},
        ConversationCase{"refused_group_sends_no_item", {refusing(0)}, {}, false, {kGroup}},
        ConversationCase{"refused_item_stops_the_rest", {refusing(1)}, {}, false, {kGroup, kItem1}},
        ConversationCase{"silent_server_times_out", {silentFrom(1)}, {}, false, {kGroup, kItem1}},
        ConversationCase{"dropped_conversation", {droppingAt(1)}, {}, false, {kGroup, kItem1}}),
    [](const testing::TestParamInfo<ConversationCase>& tested) { return tested.param.name; });

TEST(Conversation, ServerThatNeverAnswersTheInitiateIsNoPartner) {
    testsupport::TempDir runtime;
    const auto directory = runtime.path() / "kronodex-menu";
    ScriptedMenuServer server(directory, "server-0", mute());
    MenuConversation conversation(directory);
    EXPECT_FALSE(conversation.initiate(100ms));
    EXPECT_EQ(conversation.state(), MenuConversation::State::None);
}

TEST(Conversation, SecondAnswerIsTerminatedAndTheFirstKept) {
    testsupport::TempDir runtime;
    const auto directory = runtime.path() / "kronodex-menu";
    // The slow server has the name that sorts first, so neither creation order nor name order can
    // make the quick one win by accident.
    ScriptedMenuServer slow(directory, "a", slowToAnswer());
    ScriptedMenuServer quick(directory, "b", accepting());
    MenuConversation conversation(directory);
    ASSERT_TRUE(conversation.initiate(1000ms));
    std::string why;
    EXPECT_TRUE(conversation.execute("[CreateGroup(x)]", 1000ms, why));
    EXPECT_EQ(quick.commands(), std::vector<std::string>{"[CreateGroup(x)]"});
    EXPECT_TRUE(eventually([&] { return slow.terminated(); }));
    conversation.terminate();
    EXPECT_EQ(conversation.state(), MenuConversation::State::Ended);
    EXPECT_TRUE(eventually([&] { return quick.terminated(); }));
}

// A refusal's reason reaches the caller whole, however short; without one the
// caller is told that the server refused.
TEST(Conversation, ARefusalPassesItsReasonOn) {
    for (const std::string& reason : {std::string("x"), std::string("no room"), std::string()}) {
        testsupport::TempDir runtime;
        const auto directory = runtime.path() / "kronodex-menu";
        ServerScript script = refusing(0);
        script.reason = reason;
        ScriptedMenuServer server(directory, "s", script);
        MenuConversation conversation(directory);
        ASSERT_TRUE(conversation.initiate(1000ms));
        std::string why;
        EXPECT_FALSE(conversation.execute("[CreateGroup(x)]", 1000ms, why));
        EXPECT_EQ(why, reason.empty() ? "the menu server refused the command" : reason);
    }
}

// A message of exactly the largest size travels whole; one byte more is never
// sent, and the receiver takes nothing larger.
TEST(Conversation, TheLargestMessageIsSentAndNoLarger) {
    int pair[2];
    // SOCK_SEQPACKET keeps message boundaries: one send arrives as one receive, which is what
    // gives a message an exact size to test.
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair), 0);
    SocketHandle a(pair[0]), b(pair[1]);
    const std::string largest(kMaxMessageBytes, 'm');
    EXPECT_TRUE(SendMenuMessage(a.get(), largest));
    const MenuMessage got = ReceiveMenuMessage(b.get(), 1000ms);
    EXPECT_EQ(got.status, Received::Message);
    EXPECT_EQ(got.text, largest);
    EXPECT_FALSE(SendMenuMessage(a.get(), largest + "m"));
    const std::string larger = largest + "m";
    // Sent directly, past the limit in SendMenuMessage, to test the receiver alone. It reports
    // Closed and does not hand over a shortened text.
    ASSERT_EQ(::send(a.get(), larger.data(), larger.size(), 0),
              static_cast<ssize_t>(larger.size()));
    EXPECT_EQ(ReceiveMenuMessage(b.get(), 1000ms).status, Received::Closed);
}

TEST(Conversation, OnlyGroupCommandWithoutItems) {
    testsupport::TempDir runtime;
    const auto directory = runtime.path() / "kronodex-menu";
    ScriptedMenuServer server(directory, "s", accepting());
    SetupInf inf;
    // An empty group file leaves CreateGroup with one parameter, and without [PM Info] the group
    // command alone is a success.
    ASSERT_EQ(ParseSetupInf("[App]\r\nDefPMGroup=,Tools\r\n[End]\r\n", inf), InfLoaded);
    ProgmanOptions options;
    options.socketDirectory = directory;
    EXPECT_TRUE(AddProgmanGroup(inf, options));
    EXPECT_EQ(server.commands(), std::vector<std::string>{"[CreateGroup(Tools)]"});
}

// The default wait for an answer to the initiate leaves a busy menu server
// time to answer: one slower than a few milliseconds is no absent server.
TEST(Conversation, TheDefaultWaitFindsAServerSlowToAnswer) {
    testsupport::TempDir runtime;
    const auto directory = runtime.path() / "kronodex-menu";
    ServerScript script = accepting();
    // initiateTimeout is left at its default below; lowering that default to 250 ms or less would
    // make this test fail.
    script.initiateDelay = 250ms;
    ScriptedMenuServer server(directory, "s", script);
    SetupInf inf;
    ASSERT_EQ(ParseSetupInf("[App]\r\nDefPMGroup=,Tools\r\n[End]\r\n", inf), InfLoaded);
    ProgmanOptions options;
    options.socketDirectory = directory;
    // A failing start keeps a too short wait from being made good by a second attempt.
    options.startServer = [] { return false; };
    EXPECT_TRUE(AddProgmanGroup(inf, options));
    EXPECT_EQ(server.commands(), std::vector<std::string>{"[CreateGroup(Tools)]"});
}

TEST(Conversation, NothingToAddNeedsNoServer) {
    testsupport::TempDir runtime;
    SetupInf inf;
    ASSERT_EQ(ParseSetupInf("[App]\r\nAppName=X\r\n[End]\r\n", inf), InfLoaded);
    ProgmanOptions options;
    options.socketDirectory = runtime.path() / "kronodex-menu";
    // No server listens and none can be started, so true can only mean that a description without
    // a group asks for neither.
    options.startServer = [] { return false; };
    EXPECT_TRUE(AddProgmanGroup(inf, options));
}

TEST(Conversation, SocketDirectoryIsPrivate) {
    testsupport::TempDir runtime;
    const auto directory = runtime.path() / "kronodex-menu";
    std::string why;
    ASSERT_TRUE(PrepareMenuSocketDirectory(directory, why)) << why;
    struct stat info {};
    ASSERT_EQ(::stat(directory.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    // One that others may enter is not used.
    ::chmod(directory.c_str(), 0755);
    EXPECT_FALSE(PrepareMenuSocketDirectory(directory, why));
    MenuConversation conversation(directory);
    EXPECT_FALSE(conversation.initiate(50ms));
}

// Whether the process is gone or a zombie (its sockets closed).
bool ServerHasEnded(pid_t pid) {
    // The line reads like "4711 (kronodex-menu) Z 1 ...". The name may itself hold blanks and
    // parentheses, but the fields after it do not, so the last ") " ends the name and the state
    // letter stands two characters on.
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) {
        return true;
    }
    const auto state = line.rfind(") ");
    return state != std::string::npos && state + 2 < line.size() && line[state + 2] == 'Z';
}

// The real menu server, started as setup starts it, killed in the middle.
TEST(Conversation, CrashedMenuServerFailsTheStepWithoutHanging) {
    testsupport::TempDir home;
    // Set before the directory is asked for and the server started, so that the socket and the
    // menu entries land under the temporary home and not in the user's own folders.
    setuptest::ScopedEnv runtime("XDG_RUNTIME_DIR", (home.path() / "run").string());
    setuptest::ScopedEnv data("XDG_DATA_HOME", (home.path() / "data").string());
    setuptest::ScopedEnv config("XDG_CONFIG_HOME", (home.path() / "config").string());
    std::filesystem::create_directories(home.path() / "run");
    const auto directory = MenuSocketDirectory();
    ASSERT_TRUE(StartMenuServer(std::string(KX_BIN_DIR) + "/kronodex-menu", 5s));

    MenuConversation conversation(directory);
    ASSERT_TRUE(conversation.initiate(2000ms));
    std::string why;
    // A command that succeeds first ties the later failure to the server's death.
    EXPECT_TRUE(conversation.execute("[CreateGroup(Tick)]", 5000ms, why)) << why;
    std::filesystem::path socket;
    // One server was started, so its socket is the one entry. The file is named after the process:
    // "server-4711" without its first seven characters gives 4711.
    for (const auto& entry : std::filesystem::directory_iterator(directory)) {
        socket = entry.path();
    }
    const pid_t pid = std::stoi(socket.filename().string().substr(std::string("server-").size()));
    // SIGKILL cannot be caught, so the server has no chance to remove its socket file, and the
    // last check has something to find cleared.
    ASSERT_EQ(::kill(pid, SIGKILL), 0);
    // The server runs as a daemon, not as our child: its end is when its socket
    // stops listening (a connection is refused), whoever reaps it.
    ASSERT_TRUE(testsupport::waitFor(5, [pid] { return ServerHasEnded(pid); }));
    EXPECT_FALSE(conversation.execute("[AddItem(/opt/tick/kronodex,Tick)]", 5000ms, why));
    EXPECT_EQ(conversation.state(), MenuConversation::State::Ended);
    // The dead server's socket is cleared away by the next initiate.
    MenuConversation next(directory);
    EXPECT_FALSE(next.initiate(200ms));
    EXPECT_TRUE(std::filesystem::is_empty(directory));
}

TEST(Conversation, StartFailsForAMissingProgram) {
    testsupport::TempDir dir;
    EXPECT_FALSE(StartMenuServer(dir.path() / "no-such-server", 2s));
}

}  // namespace
