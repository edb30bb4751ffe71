/*
 * Passes the command line to RunSetupProgram and exits with its status.
 */
#include "setup/app/setupapp.h"

int main(int argc, char** argv) {
    return setup::RunSetupProgram(argc, argv);
}
