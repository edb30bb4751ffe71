/*
 * Hands a meter's total or completed count to its dialog control as a property, keeping the low 16
 * bits: 65537 arrives as 1.
 */
#include "setup/session/metermessages.h"

namespace setup {

void SendMeterMessage(platform::DialogWindow& dialog, int id, MeterMessage message,
                      unsigned parts) {
    dialog.setProperty(id, message == MeterSetTotal ? "Total" : "Completed",
                       static_cast<long>(parts & 0xFFFFu));
}

}  // namespace setup
