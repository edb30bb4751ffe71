#pragma once

#include <array>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <termios.h>

#include "platform/linesettings.h"
#include "platform/serial.h"

namespace platform {

class UucpLock;

// COM1..COM4 on POSIX serial devices through termios. A port counts as in use
// when another program holds a live UUCP lock for its device or the device
// refuses a second opener (EBUSY, exclusive mode). While a port is open here its
// lock file is ours; closing the port removes it.
class PosixSerialPorts final : public SerialPorts {
public:
    using Devices = std::array<std::string, 4>;
    // Reads the modem-status lines (TIOCM_* bits) of an open descriptor; false
    // when the device has none. The default asks the driver with TIOCMGET.
    using ModemLinesReader = std::function<bool(int fd, int& lines)>;

    static Devices defaultDevices();  // /dev/ttyS0 .. /dev/ttyS3
    static constexpr const char* kDefaultLockDirectory = "/var/lock";

    explicit PosixSerialPorts(Devices devices = defaultDevices(),
                              std::filesystem::path lockDirectory = kDefaultLockDirectory);
    ~PosixSerialPorts() override;  // closes every port still open
    PosixSerialPorts(const PosixSerialPorts&) = delete;
    PosixSerialPorts& operator=(const PosixSerialPorts&) = delete;

    // The queue sizes are the kernel's own; the arguments are not used.
    int openComm(int portNumber, std::size_t inQueue, std::size_t outQueue) override;
    void closeComm(int id) override;
    void flushComm(int id, Queue queue) override;
    bool setCommState(int id, const std::string& settings) override;
    int writeComm(int id, const char* data, std::size_t length) override;
    int readComm(int id, char* buffer, std::size_t size) override;
    bool waitForInput(int id, int timeoutMs) override;
    bool waitForAnyInput(const std::vector<int>& ids, int timeoutMs) override;
    // Opens the device briefly (non-blocking, no lock, no line changes) to read
    // DCD, so a dialer holding the port is not disturbed. False when the device
    // cannot be opened (absent, or held in exclusive mode) or has no modem lines.
    bool carrierDetect(int portIndex) override;

    const std::string& device(int portIndex) const { return devices_.at(portIndex); }
    void setModemLinesReader(ModemLinesReader reader) { readLines_ = std::move(reader); }

private:
    struct OpenPort {
        int fd = -1;
        std::unique_ptr<UucpLock> lock;
        bool settled = false;          // the line has been set up for talking
        std::optional<termios> saved;  // put back on close, for the next program
    };
    OpenPort* port(int id);
    OpenPort* talking(int id);

    Devices devices_;
    std::filesystem::path lockDirectory_;
    std::array<OpenPort, 4> ports_;
    ModemLinesReader readLines_;
};

}  // namespace platform
