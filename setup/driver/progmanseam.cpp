/*
 * Both functions do nothing and return true, whatever they are given.
 */
#include "setup/driver/progmanseam.h"

namespace setup {

bool RegisterDdeClientClassNotYetBuilt() {
    return true;
}

bool AddProgmanGroupNotYetBuilt(const SetupInf&) {
    return true;
}

}  // namespace setup
