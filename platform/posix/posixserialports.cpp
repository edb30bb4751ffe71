#include "platform/posix/posixserialports.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <ctime>

#include "platform/fileio.h"
#include "platform/posix/uucplock.h"

namespace platform {

namespace {

std::optional<speed_t> speedOf(int baud) {
    switch (baud) {
        case 110:
            return B110;
        case 300:
            return B300;
        case 600:
            return B600;
        case 1200:
            return B1200;
        case 2400:
            return B2400;
        case 4800:
            return B4800;
        case 9600:
            return B9600;
        case 19200:
            return B19200;
        case 38400:
            return B38400;
        case 57600:
            return B57600;
        case 115200:
            return B115200;
        default:
            return std::nullopt;
    }
}

tcflag_t sizeBits(int dataBits) {
    switch (dataBits) {
        case 5:
            return CS5;
        case 6:
            return CS6;
        case 7:
            return CS7;
        default:
            return CS8;
    }
}

tcflag_t parityBits(char parity) {
    switch (parity) {
        case 'e':
            return PARENB;
        case 'o':
            return PARENB | PARODD;
        case 'm':
            return PARENB | PARODD | CMSPAR;
        case 's':
            return PARENB | CMSPAR;
        default:
            return 0;
    }
}

bool readModemLines(int fd, int& lines) {
    return ::ioctl(fd, TIOCMGET, &lines) == 0;
}

// Asked only after a read found nothing: a hung-up tty also reports POLLIN.
bool hungUp(int fd) {
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, 0) == 1 && (p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
}

std::int64_t monotonicMs() {
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

}  // namespace

PosixSerialPorts::Devices PosixSerialPorts::defaultDevices() {
    return {"/dev/ttyS0", "/dev/ttyS1", "/dev/ttyS2", "/dev/ttyS3"};
}

PosixSerialPorts::PosixSerialPorts(Devices devices, std::filesystem::path lockDirectory)
    : devices_(std::move(devices)),
      lockDirectory_(std::move(lockDirectory)),
      readLines_(readModemLines) {}

PosixSerialPorts::~PosixSerialPorts() {
    for (int id = 0; id < 4; ++id) {
        closeComm(id);
    }
}

PosixSerialPorts::OpenPort* PosixSerialPorts::port(int id) {
    if (id < 0 || id >= 4 || ports_[id].fd < 0) {
        return nullptr;
    }
    return &ports_[id];
}

int PosixSerialPorts::openComm(int portNumber, std::size_t, std::size_t) {
    if (portNumber < 1 || portNumber > 4) {
        return kNoPort;
    }
    const int id = portNumber - 1;
    OpenPort& slot = ports_[id];
    if (slot.fd >= 0) {
        return kInUse;
    }
    const std::string& path = devices_[id];
    struct stat info {};
    if (path.empty() || ::stat(path.c_str(), &info) != 0 || !S_ISCHR(info.st_mode)) {
        return kNoPort;
    }
    auto lock = std::make_unique<UucpLock>(lockDirectory_, path);
    if (lock->acquire() == UucpLock::Result::kHeld) {
        return kInUse;
    }
    // Non-blocking so the open does not wait for a carrier; once the meter talks
    // on the port, CLOCAL makes the descriptor independent of it and blocking
    // mode is restored.
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return errno == EBUSY ? kInUse : kNoPort;
    }
    termios mode{};
    if (::tcgetattr(fd, &mode) != 0) {  // reads only: a port must be a terminal
        ::close(fd);
        return kNoPort;
    }
    slot.fd = fd;
    slot.lock = std::move(lock);
    return id;
}

// The line is made ours only when the meter first talks on it. Until then an
// open port is only looked at: the sweep opens and closes a port and changes
// nothing on it, which matters when a dialer that takes no lock holds it.
PosixSerialPorts::OpenPort* PosixSerialPorts::talking(int id) {
    OpenPort* open = port(id);
    if (!open || open->settled) {
        return open;
    }
    open->settled = true;
    termios mode{};
    if (::tcgetattr(open->fd, &mode) != 0) {
        return open;
    }
    open->saved = mode;
    // Keep other openers out for the few seconds we hold the port.
    ::ioctl(open->fd, TIOCEXCL);
    ::cfmakeraw(&mode);
    mode.c_cflag |= CLOCAL | CREAD;
    mode.c_cflag &= ~CRTSCTS;
    mode.c_cc[VMIN] = 0;  // reads return at once with what has arrived
    mode.c_cc[VTIME] = 0;
    ::tcsetattr(open->fd, TCSANOW, &mode);
    ::fcntl(open->fd, F_SETFL, ::fcntl(open->fd, F_GETFL) & ~O_NONBLOCK);
    return open;
}

void PosixSerialPorts::closeComm(int id) {
    OpenPort* open = port(id);
    if (!open) {
        return;
    }
    if (open->saved) {
        ::tcsetattr(open->fd, TCSANOW, &*open->saved);
        ::ioctl(open->fd, TIOCNXCL);
    }
    ::close(open->fd);
    open->fd = -1;
    open->settled = false;
    open->saved.reset();
    open->lock.reset();  // removes our lock file
}

void PosixSerialPorts::flushComm(int id, Queue queue) {
    if (OpenPort* open = talking(id)) {
        ::tcflush(open->fd, queue == kTransmit ? TCOFLUSH : TCIFLUSH);
    }
}

bool PosixSerialPorts::setCommState(int id, const std::string& settings) {
    OpenPort* open = talking(id);
    const auto line = parseLineSettings(settings);
    if (!open || !line || (line->port != 0 && line->port != id + 1)) {
        return false;
    }
    termios mode{};
    if (::tcgetattr(open->fd, &mode) != 0) {
        return false;
    }
    mode.c_cflag &= ~(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB);
    mode.c_cflag |= sizeBits(line->dataBits) | parityBits(line->parity);
    if (line->stopBits == 2) {
        mode.c_cflag |= CSTOPB;
    }
    const speed_t speed = *speedOf(line->baud);
    ::cfsetispeed(&mode, speed);
    ::cfsetospeed(&mode, speed);
    return ::tcsetattr(open->fd, TCSANOW, &mode) == 0;
}

int PosixSerialPorts::writeComm(int id, const char* data, std::size_t length) {
    OpenPort* open = talking(id);
    if (!open) {
        return -1;
    }
    // What went before a failure counts; a failure before anything went is -1.
    const Transfer written = writeAll(open->fd, std::string_view(data, length));
    return written.ok() || written.bytes > 0 ? static_cast<int>(written.bytes) : -1;
}

int PosixSerialPorts::readComm(int id, char* buffer, std::size_t size) {
    OpenPort* open = talking(id);
    if (!open) {
        return -1;
    }
    if (size == 0) {
        return 0;
    }
    const ssize_t n = readSome(open->fd, buffer, size);
    if (n > 0) {
        return static_cast<int>(n);
    }
    if (n < 0 && errno != EAGAIN) {
        return -1;
    }
    // Nothing read: either nothing has arrived yet or the other end is gone.
    return hungUp(open->fd) ? -1 : 0;
}

bool PosixSerialPorts::waitForInput(int id, int timeoutMs) {
    return waitForAnyInput({id}, timeoutMs);
}

bool PosixSerialPorts::waitForAnyInput(const std::vector<int>& ids, int timeoutMs) {
    std::vector<pollfd> fds;
    for (const int id : ids) {
        if (OpenPort* open = port(id)) {
            fds.push_back({open->fd, POLLIN, 0});
        }
    }
    if (fds.empty()) {
        return false;
    }
    const std::int64_t end = monotonicMs() + (timeoutMs > 0 ? timeoutMs : 0);
    while (true) {
        const std::int64_t left = end - monotonicMs();
        const int ready = ::poll(fds.data(), fds.size(), left > 0 ? static_cast<int>(left) : 0);
        if (ready >= 0) {
            // A hang-up counts as input: the next read reports it.
            return ready > 0;
        }
        if (errno != EINTR) {
            return false;
        }
    }
}

bool PosixSerialPorts::carrierDetect(int portIndex) {
    if (portIndex < 0 || portIndex >= 4 || devices_[portIndex].empty()) {
        return false;
    }
    int lines = 0;
    if (OpenPort* open = port(portIndex)) {
        return readLines_(open->fd, lines) && (lines & TIOCM_CD) != 0;
    }
    // A read-only, non-blocking open takes no lock and changes no line setting,
    // so a dialer holding the port is not disturbed (it keeps DTR up itself).
    const int fd =
        ::open(devices_[portIndex].c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    const bool ok = readLines_(fd, lines);
    ::close(fd);
    return ok && (lines & TIOCM_CD) != 0;
}

}  // namespace platform
