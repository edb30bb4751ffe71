#pragma once

#include "platform/dialog.h"

namespace meter::resources {

// The usage statistics: "StatsDialog".
const platform::DialogTemplate& StatsDialog();

}  // namespace meter::resources
