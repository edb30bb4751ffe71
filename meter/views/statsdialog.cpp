#include "meter/views/statsdialog.h"

namespace meter {

int RunStatsDialog(Meter&) {
    return 0;  // not built yet
}

}  // namespace meter
