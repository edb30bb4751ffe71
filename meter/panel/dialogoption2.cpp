#include "meter/panel/dialogoption2.h"

namespace meter {

int RunDialogOption2(Meter&) {
    return 0;  // not built yet
}

}  // namespace meter
