#pragma once

#include "setup/inf/setupinf.h"

namespace setup {

// Stand-ins for the Program Manager step, which is built separately: until it
// lands, registering its window class and adding the group both succeed without
// doing anything, so a complete copy ends with message 1006.
bool RegisterDdeClientClassNotYetBuilt();
bool AddProgmanGroupNotYetBuilt(const SetupInf& inf);

}  // namespace setup
