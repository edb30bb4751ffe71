/*
 * Reads a serial line description: "COM2:9600,n,8,1" gives port 2, 9600 baud, parity 'n', 8 data
 * bits and 1 stop bit. parseLineSettings takes off the port, splits the rest at commas and then
 * checks each field; one bad part rejects the whole text. A missing port, or fields left off the
 * end, keep the defaults of LineSettings.
 */
#include "platform/linesettings.h"

#include <algorithm>
#include <charconv>

#include "platform/asciitext.h"

namespace platform {

namespace {

constexpr int kBaudRates[] = {110, 300, 600, 1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200};

std::string_view trim(std::string_view text) {
    return trimBlanks(text, " \t\r\n\v\f");
}

std::optional<int> parseNumber(std::string_view text) {
    text = trim(text);
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops at the first character that does not fit without reporting an error, so
    // "96x" is caught by comparing end; a number too large for int sets ec.
    if (ec != std::errc() || end != text.data() + text.size() || text.empty()) {
        return std::nullopt;
    }
    return value;
}

}  // namespace

bool isKnownBaudRate(int baud) {
    return std::find(std::begin(kBaudRates), std::end(kBaudRates), baud) != std::end(kBaudRates);
}

std::optional<LineSettings> parseLineSettings(std::string_view text) {
    LineSettings result;
    text = trim(text);
    if (const auto colon = text.find(':'); colon != std::string_view::npos) {
        const std::string_view name = trim(text.substr(0, colon));
        if (name.size() != 4 || !equalsIgnoringCase(name.substr(0, 3), "COM") || name[3] < '1' ||
            name[3] > '9') {
            return std::nullopt;
        }
        result.port = name[3] - '0';
        text.remove_prefix(colon + 1);
    }
    std::string_view fields[4];
    int count = 0;
    while (true) {
        const auto comma = text.find(',');
        // Tested before storing, so a fifth field is refused instead of being written past the
        // array.
        if (count == 4) {
            return std::nullopt;
        }
        // With no comma left, npos makes substr take the whole rest.
        fields[count++] = trim(text.substr(0, comma));
        if (comma == std::string_view::npos) {
            break;
        }
        text.remove_prefix(comma + 1);
    }
    const auto baud = parseNumber(fields[0]);
    if (!baud || !isKnownBaudRate(*baud)) {
        return std::nullopt;
    }
    result.baud = *baud;
    if (count > 1) {
        // A field that is present but empty is refused, not defaulted: "9600,,8" and "9600," both
        // fail here.
        if (fields[1].size() != 1) {
            return std::nullopt;
        }
        result.parity = lowerAscii(fields[1][0]);
        if (std::string_view("neoms").find(result.parity) == std::string_view::npos) {
            return std::nullopt;
        }
    }
    if (count > 2) {
        const auto bits = parseNumber(fields[2]);
        if (!bits || *bits < 5 || *bits > 8) {
            return std::nullopt;
        }
        result.dataBits = *bits;
    }
    if (count > 3) {
        const auto stop = parseNumber(fields[3]);
        if (!stop || (*stop != 1 && *stop != 2)) {
            return std::nullopt;
        }
        result.stopBits = *stop;
    }
    return result;
}

}  // namespace platform
