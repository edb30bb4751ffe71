#pragma once

class QLineEdit;

namespace platform {

// Refuses the user's input that would make the edit's text longer than
// `maxBytes` bytes (UTF-8), with a beep: typed keys go in up to the limit, a
// paste that does not fit goes nowhere. Texts the program sets are kept whole,
// and a text already past the limit may still be shortened. A negative limit
// lifts it.
void limitBytes(QLineEdit& edit, int maxBytes);

}  // namespace platform
