#pragma once

#include "platform/dialog.h"

namespace setup {

// The two messages the progress meter takes.
enum MeterMessage : unsigned {
    MeterSetTotal = 1024,      // the number of parts of the job
    MeterSetCompleted = 1026,  // the number of parts done
};

// Sends `message` with `parts` to the meter control `id` of `dialog`.
void SendMeterMessage(platform::DialogWindow& dialog, int id, MeterMessage message, unsigned parts);

}  // namespace setup
