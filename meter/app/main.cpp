/*
 * Hands the arguments to RunMeter, whose result becomes the exit status.
 */
#include "meter/app/meterapp.h"

int main(int argc, char** argv) {
    return meter::RunMeter(argc, argv);
}
