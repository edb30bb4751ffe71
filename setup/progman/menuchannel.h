#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace setup {

// The transport between setup and the menu servers: each running server
// listens on a Unix socket (SOCK_SEQPACKET, so each message keeps its bounds)
// in a private directory of the user's runtime directory. Messages are texts:
//   client: "INITIATE PROGMAN PROGMAN"  server: "ACK PROGMAN PROGMAN"
//   client: "EXECUTE <command>"         server: "ACK 8000" or "ACK 0000 <reason>"
//   either: "TERMINATE"
inline constexpr std::string_view kInitiateMessage = "INITIATE PROGMAN PROGMAN";
inline constexpr std::string_view kInitiateAnswer = "ACK PROGMAN PROGMAN";
inline constexpr std::string_view kExecutePrefix = "EXECUTE ";
inline constexpr std::string_view kPositiveAck = "ACK 8000";
inline constexpr std::string_view kNegativeAckPrefix = "ACK 0000";
inline constexpr std::string_view kTerminateMessage = "TERMINATE";
inline constexpr std::size_t kMaxMessageBytes = 4096;

// $XDG_RUNTIME_DIR/kronodex-menu when XDG_RUNTIME_DIR is absolute, else
// /tmp/kronodex-menu-<uid>.
std::filesystem::path MenuSocketDirectory();

// Creates the directory with mode 0700 when missing; true only when it is then a
// real directory (no link) owned by this user that no one else may enter.
bool PrepareMenuSocketDirectory(const std::filesystem::path& directory, std::string& why);

// True when the process at the other end of a connected socket runs as this user.
bool PeerIsSameUser(int fd);
// The check PeerIsSameUser makes of the peer's user id: only this user's own.
bool MayConverseWith(uid_t peerUid);

bool SendMenuMessage(int fd, std::string_view text);

enum class Received { Message, Timeout, Closed };
struct MenuMessage {
    Received status = Received::Closed;
    std::string text;
};
// Waits at most `timeout` for the next message.
MenuMessage ReceiveMenuMessage(int fd, std::chrono::milliseconds timeout);

// A file descriptor closed with its owner.
class SocketHandle {
public:
    SocketHandle() = default;
    explicit SocketHandle(int fd) : fd_(fd) {}
    ~SocketHandle() { reset(); }
    SocketHandle(SocketHandle&& other) noexcept : fd_(other.release()) {}
    SocketHandle& operator=(SocketHandle&& other) noexcept {
        if (this != &other) {
            reset(other.release());
        }
        return *this;
    }
    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }
    int release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }
    void reset(int fd = -1);

private:
    int fd_ = -1;
};

}  // namespace setup
