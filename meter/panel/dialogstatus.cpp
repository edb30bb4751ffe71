#include "meter/panel/dialogstatus.h"

namespace meter {

int RunDialogStatus(Meter&) {
    return 0;  // not built yet
}

}  // namespace meter
