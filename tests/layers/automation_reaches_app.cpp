// Built only by the layers test, which expects the include to be refused:
// the script and batch windows' folder must not see the program's own headers.
#include "app/main_window.h"
