#pragma once

// The widget face's register of the control classes libraries add (the C
// symbols they call are declared in platform/controlclasses.h).

#include "platform/controlclasses.h"

namespace platform {

// The factory registered under `name` (ASCII case ignored), or null.
KxControlFactory findControlClass(const char* name);

}  // namespace platform
