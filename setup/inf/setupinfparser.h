#pragma once

#include <string_view>

#include "setup/inf/setupinf.h"

namespace setup {

// Builds a SetupInf line by line (ParseSetupInf's worker). Each handler returns
// false when the line makes the file invalid.
class SetupInfParser {
public:
    static constexpr std::size_t kMaxLineLength = 99;

    explicit SetupInfParser(SetupInf& store) : store_(store) {}

    // Handles one line as it stands in the text (without its CR).
    bool takeLine(std::string_view rawLine);
    bool finished() const { return store_.parseState_ == InfSection::End; }

private:
    bool takeHeader(std::string_view line);
    bool takeEntry(std::string_view line);
    bool takeAppKey(std::string_view line);
    bool takeDefPmGroup(std::string_view value);

    SetupInf& store_;
};

}  // namespace setup
