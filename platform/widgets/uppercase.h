#pragma once

class QLineEdit;

namespace platform {

// Makes a line edit turn what the user types or pastes into upper case. Text the
// program sets is kept as it is.
void typeInUpperCase(QLineEdit& edit);

}  // namespace platform
