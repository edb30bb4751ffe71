#include "meter/panel/dialogbackup.h"

namespace meter {

int RunDialogBackup(Meter&) {
    return 0;  // not built yet
}

}  // namespace meter
