// The yardstick: a Qt application that shows one small frameless window and
// runs until it is ended (bench_startup_waiter ends it once the window is mapped).
#include <QApplication>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window(nullptr, Qt::FramelessWindowHint | Qt::Tool);
    window.resize(64, 40);
    window.show();
    return QApplication::exec();
}
