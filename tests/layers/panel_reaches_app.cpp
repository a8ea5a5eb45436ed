// Built only by the layers test, which expects the include to be refused:
// the effect panel's folder must not see the program's own headers.
#include "app/program.h"
