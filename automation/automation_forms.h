#pragma once
// The batch, script and wait windows.
#include "automation/batch_window.h"
#include "automation/script_window.h"
#include "automation/wait_window.h"
