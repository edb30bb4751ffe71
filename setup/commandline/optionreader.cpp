/*
 * Walks argv once from left to right, checks each option against the known list and stores it in a
 * map that given() and value() read. An option without a value is stored with an empty string.
 * Reading stops at the first refused argument but keeps the options before it, so the map is
 * complete only after read returned true.
 */
#include "setup/commandline/optionreader.h"

namespace setup {

bool OptionReader::read(int argc, const char* const* argv, std::string& error) {
    values_.clear();
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (!arg.starts_with("--") || arg.size() == 2) {
            error = "unexpected argument '" + std::string(arg) + "'";
            return false;
        }
        const std::size_t equals = arg.find('=');
        // In "--dest=DIR" the "=" is at 6, so 4 characters from index 2 give "dest". Later "="
        // signs stay in the value.
        const std::string name(
            arg.substr(2, equals == std::string_view::npos ? arg.npos : equals - 2));
        const KnownOption* known = nullptr;
        for (const KnownOption& option : options_) {
            if (option.name == name) {
                known = &option;
            }
        }
        if (!known) {
            error = "unknown option '--" + name + "'";
            return false;
        }
        if (values_.contains(name)) {
            error = "--" + name + " is given twice";
            return false;
        }
        std::string value;
        if (equals != std::string_view::npos) {
            if (!known->takesValue) {
                error = "--" + name + " takes no value";
                return false;
            }
            value = std::string(arg.substr(equals + 1));
        } else if (known->takesValue) {
            if (i + 1 >= argc) {
                error = "--" + name + " needs a value";
                return false;
            }
            // Taken as it stands, even with leading dashes: "--dest --yes" makes "--yes" the
            // value.
            value = argv[++i];
        }
        values_.emplace(name, std::move(value));
    }
    return true;
}

std::optional<std::string> OptionReader::value(std::string_view name) const {
    const auto found = values_.find(std::string(name));
    if (found == values_.end()) {
        return std::nullopt;
    }
    return found->second;
}

}  // namespace setup
