#pragma once
// The effect panel's dialogs. Each is built at start-up in its place in the
// order.
#include "panel/frames_dialog.h"
#include "panel/manual_brush.h"
#include "panel/retouch_dialog.h"
#include "panel/text_dialog.h"
#include "platform/ui/forms.h"
