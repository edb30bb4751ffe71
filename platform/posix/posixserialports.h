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

#include "platform/serial.h"

namespace platform {

class UucpLock;

// Line settings of a serial port.
struct LineSettings {
    int port = 0;  // the N of a leading "COMN:", 0 when there is none
    int baud = 0;
    char parity = 'n';  // n, e, o, m or s
    int dataBits = 8;   // 5..8
    int stopBits = 1;   // 1 or 2
    friend bool operator==(const LineSettings&, const LineSettings&) = default;
};

// Parses mode text "COM1:9600,n,8,1" (the "COMn:" part optional, letters in any
// case, blanks around fields allowed; parity, data and stop bits may be left out
// and default to n,8,1). nullopt for anything else or an unknown baud rate.
std::optional<LineSettings> parseLineSettings(std::string_view text);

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
        std::optional<termios> saved;  // put back on close, for the next program
    };
    OpenPort* port(int id);

    Devices devices_;
    std::filesystem::path lockDirectory_;
    std::array<OpenPort, 4> ports_;
    ModemLinesReader readLines_;
};

}  // namespace platform
