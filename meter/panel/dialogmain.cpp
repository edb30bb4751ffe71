#include "meter/panel/dialogmain.h"

namespace meter {

int RunDialogMain(Meter&) {
    return 0;  // not built yet
}

}  // namespace meter
