// Settings-file text into the profile parser: look-ups of names taken from the
// input, then writes whose value must read back as written.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/profile.h"

namespace {

// A name from the input: its first line, cut to a few characters.
std::string nameFrom(const std::string& text, std::size_t from) {
    const auto end = text.find_first_of("\r\n", from);
    return text.substr(from < text.size() ? from : text.size(),
                       std::min<std::size_t>(end == std::string::npos ? 8 : end - from, 8));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    platform::ProfileText profile(text);
    for (std::size_t at = 0; at < text.size() && at < 64; at += 7) {
        const auto value = profile.value(nameFrom(text, at), nameFrom(text, at + 3));
        if (value) {
            platform::parseProfileNumber(*value);
        }
    }
    // Plain names and a value without blanks at its ends read back as written,
    // whatever else the file holds; removing the key makes it absent. A leading
    // byte-order mark stays in front.
    const bool marked = text.starts_with("\xEF\xBB\xBF");
    for (const char* section : {"Status", "LastLogON", "Comm Port"}) {
        profile.set(section, "Trigger", "Dial [ISP] =1;x");
        const auto back = profile.value(section, "Trigger");
        if (!back || *back != "Dial [ISP] =1;x") {
            std::abort();
        }
        profile.set(section, "Trigger", std::nullopt);
        if (profile.value(section, "Trigger") ||
            profile.content().starts_with("\xEF\xBB\xBF") != marked) {
            std::abort();
        }
    }
    return 0;
}
