// stackgen: turns the fixed-column listing of a layered earth model into a control file for the
// program that works on such models. Without arguments the control file is named at the prompt;
// driver/cli.h lists the arguments.
#include "cli/cli.h"

int main(int argc, char** argv) { return stackgen::main_with_args(argc, argv); }
