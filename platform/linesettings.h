#pragma once

#include <optional>
#include <string_view>

namespace platform {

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

// The baud rates a port may be set to: 110 to 115200.
bool isKnownBaudRate(int baud);

}  // namespace platform
