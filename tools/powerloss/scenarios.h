#pragma once

#include <cstddef>
#include <string>

#include "tools/powerloss/explorer.h"

namespace powerloss {

struct ScenarioOptions {
    std::string work;         // a folder of the tool's own, emptied first
    std::string kronodex;     // the meter
    std::string faketime;     // libfaketime, to speed the recorded session up
    std::string disk;         // the distribution disk (setup and its files)
    std::size_t backups = 3;  // of the recorded session
    std::size_t cap = 64;     // crash states tried per crash point, about
};

Figures RunMeterScenario(const ScenarioOptions& options);
Figures RunSetupScenario(const ScenarioOptions& options);

}  // namespace powerloss
