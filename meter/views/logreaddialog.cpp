#include "meter/views/logreaddialog.h"

namespace meter {

int RunLogReadDialog(Meter&) {
    return 0;  // not built yet
}

}  // namespace meter
