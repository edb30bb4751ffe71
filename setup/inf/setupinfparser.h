#pragma once

#include <string>
#include <string_view>

#include "setup/inf/setupinf.h"

namespace setup {

// Builds a SetupInf line by line (ParseSetupInf's worker). Each handler returns
// false when the line makes the file invalid, and then says why in `why()`.
class SetupInfParser {
public:
    static constexpr std::size_t kMaxLineLength = 99;

    explicit SetupInfParser(SetupInf& store) : store_(store) {}

    // Handles one line as it stands in the text (without its CR).
    bool takeLine(std::string_view rawLine);
    bool finished() const { return store_.parseState_ == InfSection::End; }
    const std::string& why() const { return why_; }
    // The number of the line takeLine is given next (counted from 1).
    void atLine(std::size_t line) { line_ = line; }

private:
    bool takeHeader(std::string_view line);
    bool takeEntry(std::string_view line);
    bool takeAppKey(std::string_view line);
    bool takeDefPmGroup(std::string_view value);
    bool refuse(std::string why);
    template <typename Entry>
    bool append(std::vector<Entry>& table, std::size_t limit, std::optional<Entry> entry,
                std::string_view form);

    SetupInf& store_;
    std::string why_;
    std::size_t line_ = 0;
};

}  // namespace setup
