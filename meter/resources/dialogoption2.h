#pragma once

#include "platform/dialog.h"

namespace meter::resources {

// "DialogOption2", caption "Special Options": the charging modes and free time.
const platform::DialogTemplate& DialogOption2();

}  // namespace meter::resources
