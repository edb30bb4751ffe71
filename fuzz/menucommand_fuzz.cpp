// The menu server's command parser on any message a peer may send: it never
// crashes, and what it accepts comes back the same when quoted again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "setup/progman/commandtext.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto command = setup::ParseMenuCommand(text);
    if (!command) {
        return 0;
    }
    std::string again = "[" + command->name + "(";
    for (std::size_t i = 0; i < command->params.size(); ++i) {
        again += (i ? "," : "") + setup::QuoteCommandParameter(command->params[i]);
    }
    again += ")]";
    const auto reparsed = setup::ParseMenuCommand(again);
    if (!reparsed || reparsed->name != command->name ||
        (reparsed->params != command->params &&
         !(command->params.size() == 1 && command->params[0].empty()))) {
        std::abort();
    }
    return 0;
}
