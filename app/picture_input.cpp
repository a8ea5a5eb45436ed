// Pictures coming in: the Open command, paste, dropped files, the command
// line and the download.
#include "app/main_window.h"
#include "app/program.h"
#include "panel/effect_panel.h"

void TForm1::ResetPanelPreview(int interval) {
  // The preview window itself is the panel's: it re-centres on the new
  // source when its timer fires.
  if (EffectPanelLink* panel = program_.EffectPanel()) panel->ArmPreview(interval);
}
