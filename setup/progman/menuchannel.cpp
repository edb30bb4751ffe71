/*
 * Locates and checks the private directory of the menu servers' sockets, tests whose process is at
 * the other end of a connection, and moves whole text messages across it. The directory is
 * prepared first; after that each connection carries messages of at most kMaxMessageBytes.
 * Failures come back as return values, and only the directory check adds a reason text.
 */
#include "setup/progman/menuchannel.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace setup {

std::filesystem::path MenuSocketDirectory() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && runtime[0] == '/') {
        return std::filesystem::path(runtime) / "kronodex-menu";
    }
    return std::filesystem::path("/tmp") / ("kronodex-menu-" + std::to_string(::getuid()));
}

bool PrepareMenuSocketDirectory(const std::filesystem::path& directory, std::string& why) {
    if (::mkdir(directory.c_str(), 0700) != 0 && errno != EEXIST) {
        why = "cannot create " + directory.string() + ": " + std::strerror(errno);
        return false;
    }
    struct stat info {};
    // lstat does not follow links, so a link under this name is refused even when it leads to a
    // proper directory. An existing entry reaches this test too, since EEXIST passes above.
    if (::lstat(directory.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        why = directory.string() + " is not a directory";
        return false;
    }
    // Mode 0700 leaves 0 under the mask 077 and passes; 0750 leaves 050 and is refused.
    if (info.st_uid != ::getuid() || (info.st_mode & 077) != 0) {
        why = directory.string() + " belongs to another user or is open to others";
        return false;
    }
    return true;
}

bool MayConverseWith(uid_t peerUid) {
    return peerUid == ::getuid();
}

bool PeerIsSameUser(int fd) {
    struct ucred peer {};
    socklen_t length = sizeof peer;
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0 &&
           length == sizeof peer && MayConverseWith(peer.uid);
}

bool SendMenuMessage(int fd, std::string_view text) {
    if (text.size() > kMaxMessageBytes) {
        return false;
    }
    // MSG_NOSIGNAL makes a vanished peer a failed send rather than a SIGPIPE, which would by
    // default end the process.
    const ssize_t sent = ::send(fd, text.data(), text.size(), MSG_NOSIGNAL);
    return sent == static_cast<ssize_t>(text.size());
}

MenuMessage ReceiveMenuMessage(int fd, std::chrono::milliseconds timeout) {
    pollfd entry{fd, POLLIN, 0};
    int ready;
    do {
        ready = ::poll(&entry, 1, static_cast<int>(timeout.count()));
    } while (ready < 0 && errno == EINTR);
    if (ready == 0) {
        return {Received::Timeout, {}};
    }
    if (ready < 0) {
        return {Received::Closed, {}};
    }
    char buffer[kMaxMessageBytes + 1];
    ssize_t n;
    do {
        // MSG_TRUNC reports the message's full length even past the buffer: a 5000-byte message
        // gives n = 5000, fails the test below, and no string is built from it.
        n = ::recv(fd, buffer, sizeof buffer, MSG_TRUNC);
    } while (n < 0 && errno == EINTR);
    if (n <= 0 || static_cast<std::size_t>(n) > kMaxMessageBytes) {
        return {Received::Closed, {}};  // the peer went, or sent more than a message holds
    }
    return {Received::Message, std::string(buffer, static_cast<std::size_t>(n))};
}

void SocketHandle::reset(int fd) {
    if (fd_ >= 0) {
        ::close(fd_);
    }
    fd_ = fd;
}

}  // namespace setup
