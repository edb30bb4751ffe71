#include "setup/menuserver/menuserver.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "setup/menuserver/desktopentries.h"
#include "setup/menuserver/desktoptext.h"
#include "setup/progman/commandtext.h"
#include "tests/setup/support/unprivileged.h"
#include "tests/support/child.h"
#include "tests/support/tempdir.h"
#include "tests/support/waitfor.h"

using namespace setup;
namespace fs = std::filesystem;

namespace {

// desktop-file-validate's verdict and its complaints.
bool validates(const fs::path& file, std::string& complaints) {
    const testsupport::RunResult run =
        testsupport::Run(KX_DESKTOP_FILE_VALIDATE, {file.string()}, {}, true);
    complaints = run.out;
    return run.status == 0;
}

std::vector<fs::path> filesUnder(const fs::path& root) {
    std::vector<fs::path> files;
    std::error_code error;
    for (const auto& entry : fs::recursive_directory_iterator(root, error)) {
        if (entry.is_regular_file()) {
            files.push_back(entry.path());
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

// The value of `key` in a desktop entry's text or file ("" when absent).
std::string valueIn(const std::string& text, const std::string& key) {
    const std::size_t at = text.find("\n" + key + "=");
    if (at == std::string::npos) {
        return {};
    }
    const std::size_t start = at + key.size() + 2;
    return text.substr(start, text.find('\n', start) - start);
}

std::string valueOf(const fs::path& file, const std::string& key) {
    return valueIn(testsupport::readFile(file), key);
}

std::string pngOfSize(int size) {
    std::string png = "\x89PNG\r\n\x1a\n";
    png += std::string("\0\0\0\x0dIHDR", 8);
    for (int value : {size, size}) {
        png += static_cast<char>((value >> 24) & 0xff);
        png += static_cast<char>((value >> 16) & 0xff);
        png += static_cast<char>((value >> 8) & 0xff);
        png += static_cast<char>(value & 0xff);
    }
    return png + std::string(16, '\0');
}

class MenuServerTest : public testing::Test {
protected:
    testsupport::TempDir home;
    fs::path data = home.path() / "data";
    fs::path config = home.path() / "config";
    fs::path dest = home.path() / "Tick Wise";
    MenuServer server{home.path() / "run", DesktopMenu(data, config)};
    MenuServer::Conversation conversation{false, DesktopMenu(data, config)};

    void SetUp() override {
        fs::create_directories(dest);
        testsupport::writeFile(dest / "kronodex", "#!/bin/sh\n");
        testsupport::writeFile(dest / "kronodex.png", pngOfSize(48));
        bool ended = false;
        ASSERT_EQ(server.answer(conversation, kInitiateMessage, ended), kInitiateAnswer);
    }

    std::string run(const std::string& command) {
        bool ended = false;
        return server.answer(conversation, std::string(kExecutePrefix) + command, ended);
    }

    void expectAllValid() {
        const auto files = filesUnder(home.path());
        ASSERT_FALSE(files.empty());
        for (const fs::path& file : files) {
            const std::string ext = file.extension().string();
            if (ext == ".desktop" || ext == ".directory") {
                std::string complaints;
                EXPECT_TRUE(validates(file, complaints)) << file << "\n" << complaints;
                EXPECT_EQ(complaints, "") << file;
            }
        }
    }
};

TEST_F(MenuServerTest, GroupAndItemBecomeValidMenuEntries) {
    EXPECT_EQ(run(BuildCreateGroupCommand("Tick Wise", "TICK.GRP")), kPositiveAck);
    EXPECT_EQ(run(BuildAddItemCommand((dest / "kronodex").string(), "Tick Wise, 2")), kPositiveAck);
    expectAllValid();

    const auto directories = filesUnder(data / "desktop-directories");
    const auto applications = filesUnder(data / "applications");
    const auto menus = filesUnder(config / "menus/applications-merged");
    ASSERT_EQ(directories.size(), 1u);
    ASSERT_EQ(applications.size(), 1u);
    ASSERT_EQ(menus.size(), 1u);
    const fs::path item = applications[0];
    EXPECT_EQ(valueOf(directories[0], "Name"), "Tick Wise");
    EXPECT_EQ(valueOf(item, "Name"), "Tick Wise");
    // A path with a blank is quoted; the meter runs in its installed directory.
    EXPECT_EQ(valueOf(item, "Exec"), "\"" + (dest / "kronodex").string() + "\"");
    EXPECT_EQ(valueOf(item, "Path"), dest.string());
    const std::string icon = valueOf(item, "Icon");
    EXPECT_EQ(icon, item.stem().string());
    EXPECT_TRUE(fs::exists(data / "icons/hicolor/48x48/apps" / (icon + ".png")));
    const std::string menu = testsupport::readFile(menus[0]);
    EXPECT_NE(menu.find("<Filename>" + item.filename().string() + "</Filename>"), std::string::npos)
        << menu;
    EXPECT_NE(menu.find("<Directory>" + directories[0].filename().string() + "</Directory>"),
              std::string::npos);
}

// The meter's entry says what it is, carries the words a launcher searches for,
// and offers "Open Control Panel"; another program's entry holds none of that.
TEST_F(MenuServerTest, TheMetersEntryHasItsGenericNameKeywordsAndPanelAction) {
    testsupport::writeFile(dest / "readme", "#!/bin/sh\n");
    EXPECT_EQ(run(BuildCreateGroupCommand("Tick Wise", "TICK.GRP")), kPositiveAck);
    EXPECT_EQ(run(BuildAddItemCommand((dest / "kronodex").string(), "Kronodex")), kPositiveAck);
    EXPECT_EQ(run(BuildAddItemCommand((dest / "readme").string(), "Read Me")), kPositiveAck);
    expectAllValid();
    const auto applications = filesUnder(data / "applications");
    ASSERT_EQ(applications.size(), 2u);
    for (const fs::path& item : applications) {
        const bool meter = valueOf(item, "Name") == "Kronodex";
        const std::string text = testsupport::readFile(item);
        EXPECT_EQ(valueOf(item, "GenericName"), meter ? "Connection Time Meter" : "") << text;
        EXPECT_EQ(valueOf(item, "Keywords").starts_with("kronodex;"), meter) << text;
        EXPECT_EQ(valueOf(item, "Actions"), meter ? "OpenControlPanel;" : "") << text;
        if (meter) {
            const auto action = text.find("\n[Desktop Action OpenControlPanel]\n");
            ASSERT_NE(action, std::string::npos) << text;
            EXPECT_EQ(valueIn(text.substr(action), "Name"), "Open Control Panel");
            EXPECT_EQ(valueIn(text.substr(action), "Exec"),
                      "\"" + (dest / "kronodex").string() + "\" panel");
        }
    }
}

TEST_F(MenuServerTest, InstallingAgainReplacesTheEntries) {
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(run(BuildCreateGroupCommand("Tick Wise", "TICK.GRP")), kPositiveAck);
        EXPECT_EQ(run(BuildAddItemCommand((dest / "kronodex").string(),
                                          round ? "Tick Wise 2" : "Tick Wise")),
                  kPositiveAck);
    }
    const auto before = filesUnder(home.path());
    EXPECT_EQ(filesUnder(data / "applications").size(), 1u);
    EXPECT_EQ(valueOf(filesUnder(data / "applications")[0], "Name"), "Tick Wise 2");
    const std::string menu = testsupport::readFile(filesUnder(config / "menus")[0]);
    EXPECT_EQ(menu.find("<Filename>"), menu.rfind("<Filename>"));  // listed once
    // No temporary file is left beside the entries.
    for (const fs::path& file : before) {
        EXPECT_NE(file.filename().string()[0], '.') << file;
    }
}

TEST_F(MenuServerTest, HostileTextsGiveValidEntriesAndNoCommand) {
    const std::string hostile = "A\nExec=rm -rf ~\n;Name=%u \"q\" 'q' [x] $HOME \\ =";
    const fs::path odd = home.path() / "a \"b\" $c `d` 100% (e) [f] ;g\\h";
    fs::create_directories(odd);
    testsupport::writeFile(odd / "kronodex", "#!/bin/sh\n");

    EXPECT_EQ(run(BuildCreateGroupCommand(hostile, "")), kPositiveAck);
    EXPECT_EQ(run(BuildAddItemCommand((odd / "kronodex").string(), hostile)), kPositiveAck);
    EXPECT_EQ(run(BuildAddItemCommand((dest / "kronodex").string(), "x)][ExitProgman(1)")),
              kPositiveAck);
    expectAllValid();
    for (const fs::path& file : filesUnder(data / "applications")) {
        // The main group (the meter's entry has an action's group after it).
        const std::string whole = testsupport::readFile(file);
        const std::string text = whole.substr(0, whole.find("\n[Desktop Action "));
        // One Exec line, and the text stayed on the Name line.
        EXPECT_EQ(text.find("\nExec="), text.rfind("\nExec=")) << text;
        EXPECT_EQ(text.find("rm -rf"), text.rfind("rm -rf"));
    }
    EXPECT_EQ(valueOf(filesUnder(data / "desktop-directories")[0], "Name"),
              "A Exec=rm -rf ~ ;Name=%u \"q\" 'q' [x] $HOME \\\\ =");
}

TEST_F(MenuServerTest, RefusesWhatCannotBeAnEntry) {
    EXPECT_NE(run("[AddItem(/opt/x,X)]"), kPositiveAck);  // no group yet
    EXPECT_EQ(run("[CreateGroup(G)]"), kPositiveAck);
    for (const std::string& command :
         {std::string("[AddItem(relative/x,X)]"), std::string("[AddItem(\"/opt/a\nb\",X)]"),
          std::string("[ExitProgman(1)]"), std::string("[CreateGroup(a)][AddItem(/x,y)]"),
          std::string("[CreateGroup()]"), std::string("not a command")}) {
        EXPECT_EQ(run(command).rfind(kNegativeAckPrefix, 0), 0u) << command;
    }
    EXPECT_TRUE(filesUnder(data / "applications").empty());
}

// A read-only ~/.local/share: the group is refused, saying where, and nothing
// is written. (Run as "nobody" when the tests run as root, who writes anyway.)
TEST(MenuServerReadOnly, ReadOnlyDataDirectoryIsRefusedWithTheReason) {
    char pattern[] = "/tmp/kx-menu-ro-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const fs::path root = pattern;
    const fs::path data = root / "share";
    fs::create_directories(data);
    ::chmod(root.c_str(), 0777);
    ::chmod(data.c_str(), 0555);
    EXPECT_TRUE(setuptest::runUnprivileged([&] {
        MenuServer server(root / "run", DesktopMenu(data, root / "config"));
        MenuServer::Conversation conversation{true, DesktopMenu(data, root / "config")};
        bool ended = false;
        const std::string reply =
            server.answer(conversation, std::string(kExecutePrefix) + "[CreateGroup(G)]", ended);
        return reply.rfind(kNegativeAckPrefix, 0) == 0 &&
               reply.find(data.string()) != std::string::npos;
    }));
    EXPECT_TRUE(fs::is_empty(data));
    std::error_code error;
    fs::remove_all(root, error);
}

// What the entries hold at their edges: the mode of every file, an item without
// a text, the group known by its file, a character beyond U+FFFF.
TEST_F(MenuServerTest, EntriesAtTheirEdges) {
    const mode_t before = ::umask(077);  // the files' mode is their own, not the umask's
    EXPECT_EQ(run(BuildCreateGroupCommand("\xF0\x9F\x93\x9E Tick", "TICK.GRP")), kPositiveAck);
    EXPECT_EQ(run("[AddItem(" + (dest / "kronodex").string() + ",)]"), kPositiveAck);
    ::umask(before);
    for (const fs::path& file : filesUnder(home.path())) {
        if (file.parent_path() != dest) {
            struct stat info {};
            ASSERT_EQ(::stat(file.c_str(), &info), 0);
            EXPECT_EQ(info.st_mode & 0777, 0644u) << file;
        }
    }
    const auto item = filesUnder(data / "applications");
    ASSERT_EQ(item.size(), 1u);
    EXPECT_EQ(valueOf(item[0], "Name"), "kronodex");  // an empty text: the program's name
    const auto group = filesUnder(data / "desktop-directories");
    ASSERT_EQ(group.size(), 1u);
    EXPECT_EQ(valueOf(group[0], "Name"), "\xF0\x9F\x93\x9E Tick");

    // The same group file under another name is the same group; another file is
    // another group, whatever its name.
    EXPECT_EQ(run(BuildCreateGroupCommand("Renamed", "TICK.GRP")), kPositiveAck);
    EXPECT_EQ(filesUnder(data / "desktop-directories"), group);
    EXPECT_EQ(valueOf(group[0], "Name"), "Renamed");
    EXPECT_EQ(run(BuildCreateGroupCommand("Renamed", "OTHER.GRP")), kPositiveAck);
    EXPECT_EQ(filesUnder(data / "desktop-directories").size(), 2u);
    expectAllValid();
}

// A real server on its socket, in a thread of the test, on a clock the test sets.
// Its folder lies in /tmp, where another user can be let in.
class RunningMenuServer : public testing::Test {
protected:
    static fs::path makeRoot() {
        char pattern[] = "/tmp/kx-menu-run-XXXXXX";
        return ::mkdtemp(pattern) ? fs::path(pattern) : fs::path();
    }
    struct Root {
        fs::path dir = makeRoot();
        ~Root() {
            std::error_code error;
            fs::remove_all(dir, error);
        }
        const fs::path& path() const { return dir; }
    } home;
    fs::path run = home.path() / "run";
    MenuServer server{run, DesktopMenu(home.path() / "data", home.path() / "config")};
    std::atomic<bool> stop{false};
    std::atomic<bool> finished{false};
    std::atomic<long> nowMs{0};
    std::atomic<long> clockReads{0};
    std::thread thread;

    void start(std::chrono::milliseconds idle) {
        std::string why;
        ASSERT_TRUE(server.listen(why)) << why;
        thread = std::thread([this, idle] {
            server.run(stop, idle, [this] {
                ++clockReads;
                return MenuServer::Clock::time_point(std::chrono::milliseconds(nowMs.load()));
            });
            finished = true;
        });
    }
    void TearDown() override {
        stop = true;
        if (thread.joinable()) {
            thread.join();
        }
    }
    // Moves the clock on and waits until the server has looked at it twice.
    void advance(std::chrono::milliseconds by) {
        nowMs += by.count();
        const long reads = clockReads;
        ASSERT_TRUE(testsupport::waitFor(10, [&] { return clockReads >= reads + 2 || finished; }));
    }
    SocketHandle connectToServer() const {
        SocketHandle fd(::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0));
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strcpy(address.sun_path, server.socketPath().c_str());
        if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
            return {};
        }
        return fd;
    }
};

// The idle time counts from the end of the last conversation.
TEST_F(RunningMenuServer, TheIdleTimeRestartsWhenAConversationEnds) {
    using namespace std::chrono_literals;
    start(10s);
    advance(9s);
    {
        SocketHandle client = connectToServer();
        ASSERT_TRUE(client);
        ASSERT_TRUE(SendMenuMessage(client.get(), kInitiateMessage));
        EXPECT_EQ(ReceiveMenuMessage(client.get(), 5000ms).text, kInitiateAnswer);
        ASSERT_TRUE(SendMenuMessage(client.get(), kTerminateMessage));
        EXPECT_EQ(ReceiveMenuMessage(client.get(), 5000ms).text, kTerminateMessage);
    }
    advance(1s);
    advance(8s);  // 18 s since the start, 9 s since the conversation
    EXPECT_FALSE(finished);
    advance(2s);
    EXPECT_TRUE(testsupport::waitFor(10, [&] { return finished.load(); }));
}

// A client that opens with anything but the initiate is sent away unanswered,
// and what it asked for is not done.
TEST_F(RunningMenuServer, AClientThatDoesNotInitiateIsDisconnected) {
    using namespace std::chrono_literals;
    start(0ms);
    SocketHandle client = connectToServer();
    ASSERT_TRUE(client);
    ASSERT_TRUE(SendMenuMessage(client.get(), std::string(kExecutePrefix) + "[CreateGroup(G)]"));
    EXPECT_EQ(ReceiveMenuMessage(client.get(), 5000ms).status, Received::Closed);
    EXPECT_FALSE(fs::exists(home.path() / "data"));
}

// Another user is refused by the check of the peer itself, also where the
// socket's folder would let that user in.
TEST_F(RunningMenuServer, AnotherUserIsRefusedByThePeerCheck) {
    using namespace std::chrono_literals;
    EXPECT_TRUE(MayConverseWith(::getuid()));
    EXPECT_FALSE(MayConverseWith(::getuid() + 1));
    EXPECT_FALSE(MayConverseWith(65534));
    if (!setuptest::runningAsRoot()) {
        GTEST_SKIP() << "a connection from another user needs root to become one";
    }
    start(0ms);
    ::chmod(home.path().c_str(), 0755);
    ::chmod(run.c_str(), 0755);
    ::chmod(server.socketPath().c_str(), 0777);
    EXPECT_TRUE(setuptest::runUnprivileged([&] {
        SocketHandle client = connectToServer();
        if (!client) {
            return false;
        }
        // The server may close the connection before the client has spoken.
        if (!SendMenuMessage(client.get(), kInitiateMessage)) {
            return errno == EPIPE || errno == ECONNRESET;
        }
        return ReceiveMenuMessage(client.get(), 5000ms).status == Received::Closed;
    }));
    // This user is still served.
    SocketHandle own = connectToServer();
    ASSERT_TRUE(own);
    ASSERT_TRUE(SendMenuMessage(own.get(), kInitiateMessage));
    EXPECT_EQ(ReceiveMenuMessage(own.get(), 5000ms).text, kInitiateAnswer);
}

TEST(DesktopText, ExecRunsExactlyTheProgram) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"/opt/tick/kronodex", "/opt/tick/kronodex"},
        {"/opt/tick wise/kronodex", "\"/opt/tick wise/kronodex\""},
        {"/opt/100%/k", "/opt/100%%/k"},
        // Inside the quotes: \" \` \$ \\, then every \ doubled for the string value.
        {"/o \"$`\\/k", "\"/o \\\\\"\\\\$\\\\`\\\\\\\\/k\""},
    };
    for (const auto& [program, exec] : cases) {
        EXPECT_EQ(DesktopExecValue(program).value_or("(none)"), exec) << program;
    }
    EXPECT_FALSE(DesktopExecValue("/opt/a\nb"));
    EXPECT_FALSE(DesktopExecValue("/opt/\xff"));
    // 8-bit texts of SETUP.INF are Latin-1.
    EXPECT_EQ(DesktopDisplayText("Caf\xe9"), "Caf\xc3\xa9");
    EXPECT_EQ(DesktopDisplayText("Caf\xc3\xa9"), "Caf\xc3\xa9");
    // Four-byte UTF-8 (beyond U+FFFF) is UTF-8, kept as it is.
    EXPECT_EQ(DesktopDisplayText("\xF0\x9F\x93\x9E \xF4\x8F\xBF\xBF"),
              "\xF0\x9F\x93\x9E \xF4\x8F\xBF\xBF");
    EXPECT_EQ(DesktopPathValue("/opt/\xF0\x9F\x93\x9E").value_or("(none)"),
              "/opt/\xF0\x9F\x93\x9E");
    // At the boundaries of each length: the shortest forms are UTF-8 and kept;
    // overlong forms, surrogates and values past U+10FFFF are taken as Latin-1.
    const std::pair<std::string, std::string> boundaries[] = {
        {"a\xC2\x80", "a\xC2\x80"},                                  // U+0080
        {"a\xDF\xBF", "a\xDF\xBF"},                                  // U+07FF
        {"a\xC1\xBF", "a\xC3\x81\xC2\xBF"},                          // U+007F, overlong
        {"a\xE0\xA0\x80", "a\xE0\xA0\x80"},                          // U+0800
        {"a\xE0\x9F\xBF", "a\xC3\xA0\xC2\x9F\xC2\xBF"},              // U+07FF, overlong
        {"a\xED\xA0\x80", "a\xC3\xAD\xC2\xA0\xC2\x80"},              // a surrogate
        {"a\xF0\x90\x80\x80", "a\xF0\x90\x80\x80"},                  // U+10000
        {"a\xF0\x8F\xBF\xBF", "a\xC3\xB0\xC2\x8F\xC2\xBF\xC2\xBF"},  // U+FFFF, overlong
        {"a\xF4\x90\x80\x80", "a\xC3\xB4\xC2\x90\xC2\x80\xC2\x80"},  // past U+10FFFF
        {"a\xE0\xA0", "a\xC3\xA0\xC2\xA0"},                          // cut short
    };
    for (const auto& [text, display] : boundaries) {
        EXPECT_EQ(DesktopDisplayText(text), display) << ::testing::PrintToString(text);
    }
}

// An id keeps at most 32 characters of its text, then the hash of the whole.
TEST(DesktopText, IdsKeepThirtyTwoCharactersOfTheirText) {
    const std::string longest(32, 'Z');
    const std::string id = DesktopIdPart(longest);
    EXPECT_EQ(id.substr(0, 33), std::string(32, 'z') + "-");
    EXPECT_EQ(id.size(), 32u + 1 + 8);
    const std::string longer = DesktopIdPart(longest + "Q");
    EXPECT_EQ(longer.substr(0, 33), std::string(32, 'z') + "-");
    EXPECT_EQ(longer.size(), id.size());
    EXPECT_NE(longer, id);  // the hash tells them apart
    EXPECT_EQ(DesktopIdPart(std::string(31, 'a') + "Z").substr(0, 33), std::string(31, 'a') + "z-");
}

}  // namespace
