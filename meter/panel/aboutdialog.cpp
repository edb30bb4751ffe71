#include "meter/panel/aboutdialog.h"

namespace meter {

int RunAboutDialog(Meter&) {
    return 0;  // not built yet
}

}  // namespace meter
