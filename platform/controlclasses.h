#pragma once

// Control classes that a library loaded at run time adds to the dialog builder:
// a template control of kind ProgressMeter is built by the class "meter", which
// the installer's Meter.DLL registers when it is loaded and withdraws when it is
// freed. The two functions are C symbols of the program, found by the library
// when it is loaded (the program exports them); the widget face keeps the
// classes registered (platform/widgets/controlclasses.h).

class QWidget;

extern "C" {
// Makes a control of the class. It must have the int properties "total" and
// "completed".
using KxControlFactory = QWidget* (*)(QWidget* parent);

__attribute__((visibility("default"))) void kx_RegisterControlClass(const char* name,
                                                                    KxControlFactory factory);
__attribute__((visibility("default"))) void kx_UnregisterControlClass(const char* name);
}
