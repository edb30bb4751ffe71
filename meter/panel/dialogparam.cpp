#include "meter/panel/dialogparam.h"

namespace meter {

int RunDialogParam(Meter&) {
    return 0;  // not built yet
}

}  // namespace meter
