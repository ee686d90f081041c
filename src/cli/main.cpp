// stackgen: turns the fixed-column listing of a layered earth model into a control file for the
// program that works on such models. Without arguments the control file is named at the prompt;
// cli/cli.h lists the arguments.
#include "cli/cli.h"

#if defined(_WIN32)
#include "recio/windows_entry.h"

// The wide command line, each argument as the bytes of a name (recio/windows_names.h).
int wmain(int argc, wchar_t** argv) { return recio::with_narrow_args(argc, argv, stackgen::main_with_args); }
#else
int main(int argc, char** argv) { return stackgen::main_with_args(argc, argv); }
#endif
