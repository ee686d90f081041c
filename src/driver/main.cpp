// stackgen: turns the fixed-column listing of a layered earth model into a control file for the
// program that works on such models. It takes no arguments; the control file is named at the prompt.
#include "driver/stackgen.h"

int main() { return stackgen::run(recio::Console{}); }
