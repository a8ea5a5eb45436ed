#pragma once
// The main window's small windows. Each is built at start-up in its place
// in the order.
#include "app/about_box.h"
#include "app/credits.h"
#include "app/full_screen.h"
#include "platform/ui/forms.h"
