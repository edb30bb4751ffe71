#pragma once

#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace setup {

// One long option a program takes: "--name", with a value when `takesValue`.
struct KnownOption {
    std::string_view name;  // without the leading "--"
    bool takesValue = false;
};

// Reads a command line of long options only. A value follows its option as
// the next argument or after "=" ("--dest DIR", "--dest=DIR"). Anything else
// is refused: an option not in the list, one given twice, a value missing or
// given to an option that takes none, and any argument that is not an option.
class OptionReader {
public:
    explicit OptionReader(std::span<const KnownOption> options) : options_(options) {}

    // Reads argv[1..argc-1]. False with `error` (a sentence without the program's
    // name) at the first argument that is refused.
    bool read(int argc, const char* const* argv, std::string& error);

    bool given(std::string_view name) const { return values_.contains(std::string(name)); }
    // The value of an option that takes one, nullopt when it was not given.
    std::optional<std::string> value(std::string_view name) const;

private:
    std::span<const KnownOption> options_;
    std::map<std::string, std::string> values_;
};

}  // namespace setup
