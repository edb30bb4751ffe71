/*
 * Reports changes to chosen names in a folder through inotify. The constructor opens the inotify
 * descriptor and adds the watch; if either step fails, the error text is kept and waiting fails at
 * once. Otherwise a wait sleeps in poll on both that descriptor and the caller's output, and goes
 * back to sleep after events for other names.
 */
#include "platform/folderwatch.h"

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstring>

namespace platform {

FolderWatch::FolderWatch(const std::filesystem::path& folder, std::vector<std::string> names)
    : names_(std::move(names)), fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    if (fd_ < 0) {
        error_ = std::strerror(errno);
        return;
    }
    watch_ = ::inotify_add_watch(
        fd_, folder.c_str(), IN_CREATE | IN_MOVED_TO | IN_MOVED_FROM | IN_DELETE | IN_CLOSE_WRITE);
    if (watch_ < 0) {
        error_ = folder.string() + ": " + std::strerror(errno);
    }
}

FolderWatch::~FolderWatch() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

bool FolderWatch::named(const char* name) const {
    return std::find(names_.begin(), names_.end(), name) != names_.end();
}

FolderWatch::Woken FolderWatch::wait(int output, int timeoutMs) {
    if (!watching()) {
        return Woken::Failed;
    }
    for (;;) {
        // Asked for no event, a pipe or socket still reports its reader's close.
        pollfd fds[2] = {{fd_, POLLIN, 0}, {output, 0, 0}};
        const int ready = ::poll(fds, 2, timeoutMs);
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready < 0) {
            return Woken::Failed;
        }
        if (ready == 0) {
            return Woken::TimedOut;
        }
        // Tested before the events are read, so a closed output wins over a change that arrives
        // together with it.
        if ((fds[1].revents & (POLLERR | POLLHUP)) != 0) {
            return Woken::OutputClosed;
        }
        alignas(inotify_event) char buffer[4096];
        bool changed = false;
        // Reads until the queue is empty, so several queued changes give one Changed. The
        // descriptor must be non-blocking, or the last read would hang here.
        for (ssize_t got; (got = ::read(fd_, buffer, sizeof buffer)) > 0;) {
            for (ssize_t at = 0; at < got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                changed = changed || (event->len > 0 && named(event->name));
                // Records vary in length: `len` counts the name with its padding, and is 0 when
                // there is no name.
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
        if (changed) {
            return Woken::Changed;
        }
    }
}

}  // namespace platform
