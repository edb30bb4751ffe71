#pragma once

#include <string>

namespace platform {

// Whether an X server answers on the display `name` ("" is $DISPLAY) with the
// authority of $XAUTHORITY: a connection is made and closed again at once.
bool X11DisplayAnswers(const std::string& name);

}  // namespace platform
