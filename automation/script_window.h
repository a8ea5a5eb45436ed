#pragma once
// The script window: a grid of steps (effects with their five values, and
// picture commands) built line by line from its pop-up menu, saved and
// loaded as ".ams" files, and replayed by its runner, which drives the
// effect panel as a user would and waits for each full-size run.
#include <array>
#include <optional>
#include <string>

#include "automation/automation_host.h"
#include "automation/script_file.h"
#include "links/window_links.h"
#include "platform/ui/forms.h"
#include "platform/ui/grid.h"

// Form 14: the script window.
class TForm14 : public TForm, public ScriptWindowLink {
 public:
  explicit TForm14(AutomationHost& program);

  TActionMainMenuBar MainMenu1{this, "MainMenu1"};  // New, Load and Save script
  TPopupMenu PopupMenu1{"PopupMenu1"};
  TStringGrid StringGrid1{this, "StringGrid1"};
  TSpeedButton SpeedButton1{this, "SpeedButton1"};  // Run script
  TTimer Timer1{"Timer1"};                          // the click guard
  TTimer Timer2{"Timer2"};                          // the start of a run
  FileDialogOptions OpenDialog1, SaveDialog1;

  // The one stored picture; it lives across runs.
  std::optional<TBitmap> StoredBitmap;

  // --- the grid (script_window.cpp) ---
  void FormCreate();
  void Addcurrenteffect1Click();
  // The picture commands without values: the item's caption and code.
  void CommandLineClick(TMenuItem& item, int code);
  void Resizesourceimage1Click();
  void Resizerightpanelimage1Click();
  void Insertline1Click();
  void Deleteline1Click();
  void Newscript1Click();
  void Savescript1Click();
  void Loadscript1Click();
  void StringGrid1MouseUp(TMouseButton button, TShiftState shift, int x, int y);
  void Timer1Timer();
  void OnMove();
  void FormShow();
  void FormActivate();
  void FormKeyPress(char& key);
  // The list row of an effect number.
  int getitemnumber(int cmd) const;
  // The grid as a script file's cells, and back.
  ScriptCells GridCells() const;
  void SetGridCells(ScriptCells cells);
  void SaveStringGrid(const std::string& fileName);
  void LoadStringGrid(const std::string& fileName);

  // --- the runner (script_runner.cpp) ---
  void SpeedButton1Click();
  void Timer2Timer();
  // Waits with the event loop running (no idle).
  void Delay(int ms);
  void swapimages();
  void Storeimage(const TBitmap& bmp);
  void Retrieveimage(const std::string& side);
  void resizeleftimage(int w, int h);
  void resizerightimage(int w, int h);
  void RestoreSourceBitmap(const TBitmap& sourceBmp);

  // ScriptWindowLink
  void ShowBesidePanel() override { ShowNoActivate(); }
  void CloseWithPanel() override;
  void DockLeftOf(int panelLeft, int panelTop) override;

 private:
  // The menu item of each step kind, for its caption in the grid.
  void BuildMenus();
  void WriteLine(int row, const std::string& text, const std::array<std::string, 5>& values, int code);
  void ResizeLine(TMenuItem& item, int code);
  void SetStayOnTop(bool on);
  // Moved off the shown panel when it lies over it.
  void PlaceBesidePanel();
  // Waits for the step's run: the wait window, then while Busy. True when
  // the run was stopped while it still ran.
  bool WaitForRun();
  bool RunStep(int row, const TBitmap& sourceCopy);
  void RunPictureCommand(int code, int row, const TBitmap& sourceCopy);
  void EndRun(const TBitmap& sourceCopy, const EffectPanelDriver::Finishing& options);

  AutomationHost& program_;
  // The window is placed centred on the main window when first shown.
  bool placed_ = false;
};
