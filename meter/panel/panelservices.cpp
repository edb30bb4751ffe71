#include "meter/panel/panelservices.h"

#include "meter/engine/meter.h"
#include "platform/helpwindow.h"
#include "platform/posix/linuxsysteminfo.h"

namespace meter {

platform::SystemInfo& SystemInfoOf(Meter& meter) {
    static platform::LinuxSystemInfo real;
    return meter.sys.systemInfo ? *meter.sys.systemInfo : real;
}

void ShowHelpContents(Meter& meter) {
    if (meter.sys.help) {
        meter.sys.help->showContents();
    }
}

void CloseHelp(Meter& meter) {
    if (meter.sys.help) {
        meter.sys.help->close();
    }
}

}  // namespace meter
