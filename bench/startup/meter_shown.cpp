// The meter's own start, as `kronodex` makes it, up to the readout on screen:
// the instance lock, the application, the whole start-up sequence, the readout
// shown and painted. Then it ends without closing (nothing is saved).
#include <QApplication>
#include <QWidget>
#include <QWindow>

#include "meter/app/meterapp.h"
#include "meter/engine/meter.h"
#include "platform/posix/instance.h"

int main(int argc, char** argv) {
    platform::InstanceLock instance("kronodex");
    if (!instance.acquired()) {
        return 1;
    }
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    meter::MeterProgram program;
    program.Start();
    const auto shown = [] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (widget->isVisible() && widget->windowHandle() &&
                widget->windowHandle()->isExposed()) {
                return true;
            }
        }
        return false;
    };
    while (!shown()) {
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    QApplication::processEvents();  // the first paint
    return program.meter().closed() ? 1 : 0;
}
