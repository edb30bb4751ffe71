#pragma once

#include "platform/dialog.h"

namespace meter::resources {

// The log viewer's menu bar: "EditMenu".
const platform::MenuTemplate& EditMenu();

}  // namespace meter::resources
