/*
 * Sends the group and items of a setup description to a menu server, and can start that server as
 * a detached process. AddProgmanGroup first tries to reach a running server, calls
 * options.startServer once if none answers, then sends the group command before the items, because
 * items go into the conversation's current group. StartMenuServer learns through a pipe whether
 * the new process is listening.
 */
#include "setup/progman/addprogmangroup.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "platform/diagnostics.h"
#include "setup/progman/commandtext.h"
#include "setup/progman/menuconversation.h"

namespace setup {

bool AddProgmanGroup(const SetupInf& inf, const ProgmanOptions& options) {
    const auto report = [&](const std::string& text) {
        if (options.report) {
            options.report(text);
        } else {
            platform::ReportFailure(text);
        }
    };
    std::string groupFile, groupName, why;
    inf.GetDefPMGroup(groupFile, groupName);
    if (groupName.empty() && inf.GetPmInfoCount() == 0) {
        return true;  // a description without a group or items has nothing to add
    }
    MenuConversation conversation(options.socketDirectory);
    if (!conversation.initiate(options.initiateTimeout)) {
        if (!options.startServer || !options.startServer()) {
            report("cannot start the menu server");
            return false;
        }
        if (!conversation.initiate(options.initiateTimeout)) {
            report("no menu server answers");
            return false;
        }
    }
    const std::string groupCommand = BuildCreateGroupCommand(groupName, groupFile);
    bool accepted = conversation.execute(groupCommand, options.ackTimeout, why);
    if (!accepted) {
        report(groupCommand + ": " + why);
    }
    // `accepted` in the condition ends the loop at the first refusal, and skips the items
    // altogether when the group was refused. Skipped entries leave it unchanged.
    for (std::size_t i = 0; accepted && i < inf.GetPmInfoCount(); ++i) {
        std::string itemText, path;
        if (inf.GetPmItem(i, itemText, path) < 0) {
            continue;  // its file was not installed
        }
        const std::string itemCommand = BuildAddItemCommand(path, itemText);
        accepted = conversation.execute(itemCommand, options.ackTimeout, why);
        if (!accepted) {
            report(itemCommand + ": " + why);
        }
    }
    // Reached after a refusal as well, so the server can close the conversation.
    conversation.terminate();
    return accepted;
}

// The result comes from the pipe alone: one byte means listening, while a closed pipe or a timeout
// means false. After a timeout the server may still come up, since nothing here stops it.
bool StartMenuServer(const std::filesystem::path& program, std::chrono::milliseconds timeout) {
    int ready[2];
    if (::pipe2(ready, O_CLOEXEC) != 0) {
        return false;
    }
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(ready[0]);
        ::close(ready[1]);
        return false;
    }
    if (child == 0) {
        // The server outlives setup: a grandchild in its own session, adopted by init.
        ::close(ready[0]);
        // The middle process exits at once, also when this fork fails with -1. In that case no
        // writer remains and the parent reads end of file. _exit avoids flushing stdio buffers
        // copied from setup.
        if (::fork() != 0) {
            ::_exit(0);
        }
        // As a daemon starts: its own session, "/" as its working directory (it
        // must not keep the install folder busy) and no hold on the caller's
        // terminal or pipes, so a piped setup ends when setup does.
        ::setsid();
        if (::chdir("/") != 0) {
            ::_exit(127);
        }
        const int devNull = ::open("/dev/null", O_RDWR);
        if (devNull < 0) {
            ::_exit(127);
        }
        for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
            ::dup2(devNull, fd);
        }
        // The duplicates on 0 to 2 keep /dev/null open; the test spares a descriptor that is
        // itself one of those three.
        if (devNull > STDERR_FILENO) {
            ::close(devNull);
        }
        ::fcntl(ready[1], F_SETFD, 0);
        const std::string fd = std::to_string(ready[1]);
        const std::string path = program.string();
        ::execl(path.c_str(), path.c_str(), "--ready-fd", fd.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(ready[1]);
    // Reaps the short-lived middle process so that no zombie is left. The parent's write end is
    // already closed, otherwise a server that dies early would not show as end of file.
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    pollfd entry{ready[0], POLLIN, 0};
    int polled;
    do {
        polled = ::poll(&entry, 1, static_cast<int>(timeout.count()));
    } while (polled < 0 && errno == EINTR);
    char byte = 0;
    // poll also reports a hangup as ready, so the read must deliver a byte: end of file returns 0
    // and counts as failure.
    const bool listening = polled > 0 && ::read(ready[0], &byte, 1) == 1;
    ::close(ready[0]);
    return listening;
}

}  // namespace setup
