/*
 * Builds the main window, brings it up and shuts it down. The constructor lays out the controls,
 * creates the menus and connects events to handlers; `FormCreate` then sets the starting state,
 * loads the design pictures, binds the remaining commands and greys those still without a handler.
 * The first idle moment, in `AppIdle`, reads the settings, applies language and style and only
 * then shows the window; later idle moments reset the state of a run and catch up on postponed
 * work. Menus, pop-ups and keys share the same `TAction` members, so a handler is bound once and
 * serves them together. `FormClose` collects values from the dialogs, writes the settings and ends
 * the application.
 */
#include "app/main_window.h"

#include <algorithm>

#include "app/app_context.h"
#include "app/program.h"
#include "app/small_forms.h"
#include "app/splash.h"
#include "app/styles.h"
#include "automation/automation_forms.h"
#include "imaging/local_contrast.h"
#include "imaging/median.h"
#include "panel/dialogs.h"
#include "panel/effect_panel.h"
#include "platform/core/random.h"
#include "platform/graphics/codecs.h"

namespace {

// Runs one step of the start-up block: an error is shown and the block
// goes on, so the window still appears.
void StartupStep(TApplication& app, const std::function<void()>& step) {
  try {
    step();
  } catch (const LoopStalled&) {
    // Passed on, not shown: it leaves `AppIdle` and the remaining start-up steps do not run. This
    // clause has to stay above the general one, because catch clauses are tried in order.
    throw;
  } catch (const std::exception& e) {
    app.HandleException(e);
  }
}

}  // namespace

// Only layout and wiring happen here. Whatever depends on the pictures or on the start mode waits
// for `FormCreate`, which is reached through `OnCreate`. The handlers capture `this`, so the form
// must stay at its address for as long as its controls can raise events.
TForm1::TForm1(Program& program) : TForm("Form1"), program_(program) {
  SetCaption("Artimorphica");
  SetClientWidth(972);
  SetClientHeight(659);
  DoubleBuffered = true;
  TFont font;
  font.Name = "Arial";
  font.Height = -12;
  SetFont(font);
  SetColor(RGB(45, 45, 45));

  Panel1.SetBounds(4, 28, 963, 50);
  Panel1.BevelOuter = bvNone;
  // 4079166 is 0x3E3E3E, a grey of 62 in each channel, slightly lighter than the form's 45.
  Panel1.SetColor(4079166);
  Panel1.SetShowHint(true);
  TFont light = font;
  light.Color = clWhite;
  Label2.SetFont(light);
  Label2.SetCaption("100%");
  Label2.SetCursor(crHandPoint);
  SkinEdit1.SetBounds(0, 18, 44, 15);
  SkinEdit1.NumbersOnly = true;
  SkinEdit1.BorderVisible = false;
  SkinEdit1.Hide();
  TrackBar3.SetRange(5, 1000);
  TrackBar3.SetPosition(100);
  TrackBar3.Hide();
  // Attached after range and position are set, so neither of those calls can reach
  // `TrackBar3Change` while the window is still being built.
  TrackBar3.OnChange = [this] { TrackBar3Change(); };

  Image6.Hide();
  Image7.Hide();
  for (TScrollBox* pane : {&ScrollBox1, &ScrollBox2}) {
    pane->BorderStyle = bsNone;
    pane->AutoScroll = false;
    pane->SetColor(clGray);
  }
  PaintBox1.SetAlign(alClient);
  PaintBox2.SetAlign(alClient);
  PaintBox1.OnPaint = [this] { PaintPane(PaintBox1); };
  PaintBox2.OnPaint = [this] { PaintPane(PaintBox2); };
  Image1.SetStretch(true);
  Image2.SetStretch(true);
  ResizeImage.SetBounds(482, 50, 8, 569);
  ResizeImage.SetStretch(true);
  ResizeImage.SetCursor(crHSplit);

  Panel2.SetHeight(20);
  Panel2.SetColor(clWhite);
  Panel2.BorderStyle = bsSingle;
  Panel2.BevelOuter = bvNone;
  Label1.SetBounds(4, 2, 0, 0);
  Label1.SetCaption("");
  // The status line shows file and effect names ("Pen & Ink sketch 1")
  // as they are.
  Label1.ShowAccelChar = false;
  Label4.ShowAccelChar = false;
  Label4.SetAlignment(taRightJustify);
  Label4.SetCaption(" ");
  Label4.SetAlign(alRight);
  Label3.SetAlignment(taRightJustify);
  Label3.SetCaption("0%");
  Label3.SetAlign(alRight);
  Label3.Hide();
  ProgressBar1.Smooth = true;
  ProgressBar1.SetAlign(alClient);
  ProgressBar1.Hide();

  Timer1.SetInterval(0);
  Timer1.SetOnTimer([this] { Timer1Timer(); });
  BuildMenus();
  BuildViewControls();
  BuildToolbar();
  LoadWindowArtwork();

  Image1.OnMouseDown = [this](TMouseButton b, TShiftState s, int x, int y) { Image1MouseDown(b, s, x, y); };
  Image1.OnMouseMove = [this](TShiftState s, int x, int y) { Image1MouseMove(s, x, y); };
  Image1.OnMouseUp = [this](TMouseButton b, TShiftState s, int x, int y) { Image1MouseUp(b, s, x, y); };
  Image1.OnDblClick = [this] { Image1DblClick(); };
  Image2.OnMouseDown = [this](TMouseButton b, TShiftState s, int x, int y) { Image2MouseDown(b, s, x, y); };
  Image2.OnMouseMove = [this](TShiftState s, int x, int y) { Image2MouseMove(s, x, y); };
  Image2.OnMouseUp = [this](TMouseButton b, TShiftState s, int x, int y) { Image2MouseUp(b, s, x, y); };
  Image2.OnDblClick = [this] { Image2DblClick(); };
  Image2.OnMouseEnter = [this] { Image2MouseEnter(); };
  Image2.SetHint("Double-click for full screen preview");
  Image2.SetShowHint(true);
  PaintBox1.OnMouseEnter = [this] { PaintBox1MouseEnter(); };
  PaintBox2.OnMouseEnter = [this] { PaintBox2MouseEnter(); };

  OnKeyDown = [this](TKey& key, TShiftState shift) { FormKeyDown(key, shift); };
  OnKeyUp = [this](TKey& key, TShiftState shift) { FormKeyUp(key, shift); };
  // A numpad key-up that goes to another window would leave the hold on
  // and every key of this one dead.
  OnDeactivate = [this] { EndZoomKeyHold(); };
  OnFocusLost = [this] { EndZoomKeyHold(); };
  OnClose = [this](TCloseAction& action) { FormClose(action); };
  OnResize = [this] { FormResize(); };
  OnCreate = [this] { FormCreate(); };
}

TForm1::~TForm1() = default;

// Gives the actions their captions and shortcuts, then builds the menus from them. Captions must
// be set before any menu is built, since the pop-up and classic items are handed the caption text
// as it is at that moment. Actions left without `OnExecute` here depend on the two Bind calls in
// `FormCreate`.
void TForm1::BuildMenus() {
  Open1.Caption = "Open a picture";
  Open1.ShortCut = ShortCut('O', ssCtrl);
  Savedrawing1.Caption = "Save the drawing as\u2026";
  Savedrawing1.ShortCut = ShortCut('S', ssCtrl);
  // Same caption as `Savedrawing1` but a separate action without a shortcut; it appears on the run
  // bar and in `MainMenu2`, not in the File menu.
  Savecurrentimage1.Caption = "Save the drawing as\u2026";
  papierpeint1.Caption = "Set the drawing as wallpaper";
  papierpeint1.ShortCut = ShortCut('W', ssCtrl);
  Impression1.Caption = "Print\u2026";
  Impression1.ShortCut = ShortCut('P', ssCtrl);
  Impression1.OnExecute = [this] { Imprimer1Click(); };
  Open1.OnExecute = [this] { Openpicture1Click(); };
  Quit1.Caption = "Quit";
  Quit1.ShortCut = ShortCut('Q', ssCtrl);
  Quit1.OnExecute = [this] { Quit1Click(); };
  Undo1.Caption = "Undo";
  Undo1.ShortCut = ShortCut('Z', ssCtrl);
  Undo1.OnExecute = [this] { Annuler1Click(); };
  Redo1.Caption = "Redo";
  Redo1.ShortCut = ShortCut('Z', ssCtrl | ssAlt);
  Redo1.OnExecute = [this] { Rtablir1Click(); };
  Copierpressepapier1.Caption = "Copy drawing to clipboard";
  Copierpressepapier1.ShortCut = ShortCut('C', ssCtrl);
  Collerpressepapier1.Caption = "Paste image from clipboard";
  Collerpressepapier1.ShortCut = ShortCut('V', ssCtrl);
  RotRight1.Caption = "Rotate right";
  RotLeft1.Caption = "Rotate left";
  ResizeSource1.Caption = "Resize source image...";
  ResizeSource1.ShortCut = ShortCut('R', ssCtrl);
  ModifySource1.Caption = "Modify source image";
  ModifySource1.ShortCut = VK_F9;
  AutoContrast1.Caption = "Automatic contrast and sharpening";
  AutoContrast1.ShortCut = ShortCut('A', ssCtrl);
  Invert1.Caption = "Invert colors";
  Invert1.ShortCut = ShortCut('I', ssCtrl);
  Intervertir1.Caption = "Swap left and right images";
  Intervertir1.ShortCut = VK_F12;
  Dessin1.Caption = "Drawing parameters...";
  Dessin1.ShortCut = VK_F10;
  Dessin1.OnExecute = [this] { Sketchit1Click(); };
  AjouterTexte1.Caption = "Add text";
  AjouterTexte1.ShortCut = ShortCut('T', ssCtrl);
  Batch1.Caption = "Batch processing...";
  Batch1.ShortCut = ShortCut('B', ssCtrl);
  Scripting1.Caption = "Script";
  Scripting1.ShortCut = VK_F5;
  CancelProcess1.Caption = "Interrupt process (ESC)";
  CancelProcess1.OnExecute = [this] { Canceloperation1Click(); };
  Onlinehelp1.Caption = "Online help";
  Onlinehelp1.ShortCut = VK_F1;
  Onlinehelp1.OnExecute = [this] { Aideenligne1Click(); };
  Apropos1.Caption = "About Artimorphica";
  Apropos1.OnExecute = [this] { About2Click(); };
  Thx1.Caption = "Credits";
  Thx1.OnExecute = [this] { Remerciements1Click(); };
  Coffee1.Caption = "How about a coffee?";
  Coffee1.ShortCut = VK_F2;
  Coffee1.OnExecute = [this] { Unpetitcaf1Click(); };
  Check4update1.Caption = "Check for update";
  Check4update1.ShortCut = ShortCut('U', ssCtrl);
  Check4update1.OnExecute = [this] { CheckforupdateClick(); };
  CropStart1.Caption = "Crop to selection";
  CropStart1.OnExecute = [this] { CropStart(); };
  Carbon1.Caption = "Charcoal";
  Slate1.Caption = "Slate";
  Obsidian1.Caption = "Obsidian";
  Carbon1.OnExecute = [this] { Carbon1Click(); };
  Slate1.OnExecute = [this] { Slate1Click(); };
  Obsidian1.OnExecute = [this] { Obsidian1Click(); };
  Carbon1.Checked = true;
  // The program starts in the first style: the panel's list and boxes
  // read its name before any style command has run.
  StyleName = StyleByNumber(1).Name;
  // The actions that have a shortcut are all in this list, including the two rotations that get
  // theirs in `FormCreate`. The eight left out have none and go to `RegisterComponents` below
  // instead. A new action with a key belongs here.
  Actions = {&Open1,
             &Savedrawing1,
             &papierpeint1,
             &Impression1,
             &Quit1,
             &Undo1,
             &Redo1,
             &Copierpressepapier1,
             &Collerpressepapier1,
             &RotRight1,
             &RotLeft1,
             &ResizeSource1,
             &ModifySource1,
             &AutoContrast1,
             &Invert1,
             &Intervertir1,
             &Dessin1,
             &AjouterTexte1,
             &Batch1,
             &Scripting1,
             &Onlinehelp1,
             &Coffee1,
             &Check4update1};

  // The bar's items take their actions' names with a 2.
  TMenuItem& file = ActionMainMenuBar1.Items.Add("File1", "File");
  file.Add("Ouvrir2", "", &Open1);
  file.Add("Savedrawing2", "", &Savedrawing1);
  file.AddSeparator();
  file.Add("papierpeint2", "", &papierpeint1);
  file.Add("Impression2", "", &Impression1);
  file.AddSeparator();
  file.Add("Quitter2", "", &Quit1);
  TMenuItem& edit = ActionMainMenuBar1.Items.Add("Edit1", "Edit");
  edit.Add("Cancel2", "", &Undo1);
  edit.Add("Retablir2", "", &Redo1);
  edit.Add("Copierpressepapier2", "", &Copierpressepapier1);
  edit.Add("Collerpressepapier2", "", &Collerpressepapier1);
  edit.AddSeparator();
  edit.Add("RotRight2", "", &RotRight1);
  edit.Add("RotLeft2", "", &RotLeft1);
  edit.Add("ResizeSource2", "", &ResizeSource1);
  edit.Add("ModifySource2", "", &ModifySource1);
  edit.Add("AutoContrast2", "", &AutoContrast1);
  edit.Add("Invert2", "", &Invert1);
  edit.Add("Intervertir2", "", &Intervertir1);
  ActionMainMenuBar1.Items.Add("Dessin2", "", &Dessin1);
  ActionMainMenuBar1.Items.Add("AjouterTexte2", "", &AjouterTexte1);
  ActionMainMenuBar1.Items.Add("Batch2", "", &Batch1);
  ActionMainMenuBar1.Items.Add("Scripting2", "", &Scripting1);
  TMenuItem& help = ActionMainMenuBar1.Items.Add("About1", "Help");
  help.Add("Onlinehelp2", "", &Onlinehelp1);
  help.Add("Apropos2", "", &Apropos1);
  // The classic menu has to exist before `BuildLanguageMenus`, which takes both Help menus. Making
  // the call at this point also settles its place in the bar's Help menu: after About, before the
  // style submenu.
  TMenuItem& classicHelp = BuildClassicMenu();
  BuildLanguageMenus(classicHelp, help);
  TMenuItem& style = help.Add("Changewindowstyle1", "Change window style");
  style.Add("Carbon2", "", &Carbon1);
  style.Add("Obsidian2", "", &Obsidian1);
  style.Add("Slate2", "", &Slate1);
  help.AddSeparator();
  help.Add("Thx2", "", &Thx1);
  help.Add("Checkforupdate1", "", &Check4update1);
  help.Add("Coffee2", "", &Coffee1);
  ActionMainMenuBar1.ItemsChanged();

  ActionMainMenuBar2.Items.Add("CancelProcess2", "", &CancelProcess1);
  ActionMainMenuBar2.Items.Add("Savecurrentimage2", "", &Savecurrentimage1);
  ActionMainMenuBar2.ItemsChanged();
  MainMenu2.Items.Add("Canceloperation1", "", &CancelProcess1);
  MainMenu2.Items.Add("Saveinprogress1", "", &Savecurrentimage1);
  // The design caption tells nothing any more (the first idle moment has
  // its own flag) but stays as laid out.
  PopupMenu1.Items.Add("Open3", "&Open");
  // The pop-up items carry their own (translated) captions and run the
  // commands' actions.
  const auto popupItem = [](TPopupMenu& menu, const std::string& name, TAction& action) {
    // The handlers below hold a reference to this item, so they rely on later `Add` calls leaving
    // existing items where they are in memory.
    TMenuItem& item = menu.Items.Add(name, action.Caption);
    item.OnClick = [&action] { action.Execute(); };
    // Greyed like its command whenever the menu opens.
    TNotifyEvent before = menu.OnPopup;
    // Each added item wraps the handler that was there before, so one opening updates them all.
    // For `PopupMenu2`, the handler of Swap3 first calls that of Copy3, which first calls that of
    // Save3. `before` is captured by value because `OnPopup` is overwritten here; a plain
    // assignment to `OnPopup` later would drop the whole chain.
    menu.OnPopup = [before, &item, &action] {
      if (before) before();
      item.SetEnabled(action.Enabled && action.OnExecute != nullptr);
    };
  };
  popupItem(PopupMenu1, "Paste3", Collerpressepapier1);
  popupItem(PopupMenu2, "Save3", Savedrawing1);
  popupItem(PopupMenu2, "Copy3", Copierpressepapier1);
  popupItem(PopupMenu2, "Swap3", Intervertir1);
  popupItem(PopupActionBar1, "Openpicture3", Open1);
  popupItem(PopupActionBar1, "Colleruneimagedepuislepressepapier3", Collerpressepapier1);
  popupItem(PopupActionBar2, "Savepicture3", Savedrawing1);
  popupItem(PopupActionBar2, "Copierledessindanslepressepapier3", Copierpressepapier1);
  // The name Swap3 is also used in `PopupMenu2`: item names are distinct within one menu, not
  // across the window.
  popupItem(PopupActionBar2, "Swap3", Intervertir1);
  RegisterComponents({&PopupMenu1, &PopupMenu2, &PopupActionBar1, &PopupActionBar2, &MainMenu1, &MainMenu2,
                      &Savecurrentimage1, &CancelProcess1, &Carbon1, &Slate1, &Obsidian1, &Apropos1, &Thx1,
                      &CropStart1});
}

// The classic menu is never shown, but it holds every command under the
// item names the interface texts address; its items keep captions of their
// own and run the commands' actions. Returns its Help menu, where the
// language submenu goes.
TMenuItem& TForm1::BuildClassicMenu() {
  // Each item runs its action through a click handler of its own and is not linked to it, unlike
  // the style items further down, which are given the action itself.
  const auto item = [](TMenuItem& menu, const std::string& name, TAction& action) {
    menu.Add(name, action.Caption).OnClick = [&action] { action.Execute(); };
  };
  TMenuItem& file = MainMenu1.Items.Add("File1", "File");
  item(file, "Openpicture1", Open1);
  item(file, "Savepicture1", Savedrawing1);
  item(file, "EnregistrerenfonddcranWindows1", papierpeint1);
  item(file, "Imprimer1", Impression1);
  item(file, "Quit1", Quit1);
  TMenuItem& edit = MainMenu1.Items.Add("Edit1", "Edit");
  item(edit, "Annuler1", Undo1);
  item(edit, "Rtablir1", Redo1);
  item(edit, "Copierledessindanslepressepapier1", Copierpressepapier1);
  item(edit, "Colleruneimagedepuislepressepapier1", Collerpressepapier1);
  item(edit, "Rotateright1", RotRight1);
  item(edit, "Rotateleft1", RotLeft1);
  item(edit, "Redimensionnerlimagesource1", ResizeSource1);
  item(edit, "ModifySourceImage1", ModifySource1);
  item(edit, "Automaticcontrast1", AutoContrast1);
  item(edit, "Swap1", Intervertir1);
  item(MainMenu1.Items, "Sketchit1", Dessin1);
  item(MainMenu1.Items, "Ajoutdetexte1", AjouterTexte1);
  item(MainMenu1.Items, "Batchprocessing1", Batch1);
  item(MainMenu1.Items, "Script1", Scripting1);
  TMenuItem& help = MainMenu1.Items.Add("About1", "Help");
  item(help, "Aideenligne1", Onlinehelp1);
  item(help, "About2", Apropos1);
  // The style items tick with their actions.
  TMenuItem& style = help.Add("Changewindowstyle1", "Change window style");
  style.Add("Carbon1Item", "", &Carbon1);
  style.Add("Obsidian1Item", "", &Obsidian1);
  style.Add("Slate1Item", "", &Slate1);
  item(help, "Remerciements1", Thx1);
  item(help, "Checkforupdate", Check4update1);
  item(help, "Unpetitcaf1", Coffee1);
  return help;
}

// Disables each action that has no handler and never enables one. It therefore has to run after
// `BindPictureCommands` and `BindAutomationCommands`; an action bound later stays grey until
// something sets `Enabled` again. `CropStart1` is not looked at, as `BuildMenus` has already bound
// it.
void TForm1::GreyUnconnectedCommands() {
  std::vector<TAction*> all = Actions;
  for (TAction* a : {&Savecurrentimage1, &Apropos1, &Thx1, &CancelProcess1, &Carbon1, &Slate1, &Obsidian1})
    all.push_back(a);
  for (const auto& language : LanguageActions) all.push_back(language.get());
  for (TAction* action : all)
    if (!action->OnExecute) action->Enabled = false;
}

// ------------------------------------------------------------- start-up

void TForm1::FormCreate() {
  TApplication& app = program_.App;
  ActionMainMenuBar1.AllowHiding = true;
  ActionMainMenuBar2.AllowHiding = true;
  ActionMainMenuBar2.Hide();
  program_.Run.Finalizing = false;
  // Marks "no language chosen yet". If it still stands after `LoadIniFile`, the first idle moment
  // takes the language from the system.
  LanguageName = "void";
  Dpi = 300;
  FreshImage = true;
  app.ShowHint = true;
  TaskbarService* taskbar = app.GetServices().Taskbar;
  TaskbarAvailable = taskbar && taskbar->Available();
  AverageRed = 116;
  AverageGreen = 149;
  AverageBlue = 69;
  ReshowPanelPending = false;
  SaveDir.clear();
  OpenDir.clear();
  CustomBrushDir.clear();
  app.OnIdle = [this](bool& done) { AppIdle(done); };
  ManualBrushActive = false;
  ImageName = "Artimorphica image";
  EffectName.clear();
  // Bare letters, without Ctrl. R alone rotates, while Ctrl+R is the resize command, so the two do
  // not collide.
  RotLeft1.ShortCut = 'L';
  RotRight1.ShortCut = 'R';
  ZoomKeyHeld = CropMode = CropSelecting = false;
  for (TPaintBox* box : {&PaintBox1, &PaintBox2}) {
    TPen& pen = box->Canvas().Pen;
    pen.Color = clBlack;
    pen.Style = psDot;
    pen.Width = 1;
  }
  SplitOffset = 0;
  SavedZoom = 100;
  ResultHintEnabled = true;
  app.HintColor = 0xEDEDED;
  app.HintPause = 500;
  app.HintHidePause = 2500;
  KeyPreview = true;
  // Slot 3 of the screen's cursor table, which `FormDestroy` erases.
  Image1.SetCursor(3);
  Image2.SetCursor(3);
  ZoomDirection = -1;
  ZoomStep = 1;
  ResetMedianHistogram();
  // The design pictures of the two panes.
  Image2.SetPicture(LoadPicture(ResourceDirectory() + "/design/result.jpg"));
  Image1.SetPicture(LoadPicture(ResourceDirectory() + "/design/source.jpg"));
  Image1.SetBounds(0, 0, Image1.Picture().Width(), Image1.Picture().Height());
  Image2.SetBounds(0, 0, Image2.Picture().Width(), Image2.Picture().Height());
  // Read from the controls, not from the pictures, so the two `SetBounds` calls must come first.
  // The controls have the pictures' natural size at this point, which is what these four fields
  // stand for.
  SourceWidth = Image1.Width();
  SourceHeight = Image1.Height();
  ResultWidth = Image2.Width();
  ResultHeight = Image2.Height();
  program_.Run.Busy = false;
  FullScreenShown = false;
  SetFontSize(10);
  if (!program_.Silent()) {
    MinWidth = 770;
    MinHeight = 110;
  } else {
    // A silent run starts minimised. Restoring is given the same handler as minimising, so the
    // taskbar button stays away in both cases.
    app.OnMinimize = [this] { AppMinimize(); };
    app.OnRestore = [this] { AppMinimize(); };
    app.Minimize();
    // Called directly as well, so hiding the button does not depend on `Minimize` raising the
    // event.
    AppMinimize();
  }
  // The splash's version label fades in while it slides to the right.
  if (TSplashForm* splash = program_.Splash()) {
    splash->Label1.Show();
    splash->DoubleBuffered = true;
    app.ProcessMessages();
    // Integer division makes the steps: the grey rises by one every 100 rounds, from 35 to 15750 /
    // 100 + 35 = 192, and the label moves one pixel every 250 rounds, from 258 to 15750 / 250 +
    // 258 = 321. The 2 ms pause falls on 102 rounds, so the animation sleeps for about 0.2 s in
    // all.
    for (int k = 0; k <= 15750; ++k) {
      const int g = k / 100 + 35;
      splash->Label1.SetFontColor(RGB(g, g, g));
      splash->Label1.SetLeft(k / 250 + 258);
      if (k % 35 == 0) app.ProcessMessages();
      if (k % 155 == 0) app.GetClock().Sleep(2);
    }
  }
  // Position 0 of the history is never used and a shot index of -1 means no snapshot yet. Both
  // must be reset before the first `SaveToHistory`.
  HistoryKinds.fill(0);
  HistoryIndex = 0;
  SourceShotIndex = -1;
  ResultShotIndex = -1;
  // The design pictures become the first entries, kind 1 for the source and kind 2 for the result,
  // so they have to be loaded by now.
  SaveToHistory(1);
  SaveToHistory(2);
  // Switched off after the two snapshots: the opening state has nothing before it to return to.
  EnableUndo(false);
  EnableRedo(false);
  BindPictureCommands();
  BindAutomationCommands();
  // Comes after both Bind calls; run earlier, it would grey commands that are about to get their
  // handlers.
  GreyUnconnectedCommands();
  app.OnShowHint = [this](std::string& text, bool& canShow, THintInfo& info) { AppShowHint(text, canShow, info); };
  FormResize();
}

// Used by silent runs only, for minimise and restore alike.
void TForm1::AppMinimize() { program_.App.SetTaskbarButtonVisible(false); }

// The first call runs the start-up block, each step guarded by `StartupStep`, so one failure does
// not keep the window hidden. The part below it runs at every idle moment and treats idleness with
// the window visible as the end of any run.
void TForm1::AppIdle(bool&) {
  TApplication& app = program_.App;
  AppRenderContext& ctx = program_.Context();
  if (!FirstIdleDone) {
    // Counted as done before its steps run: a step that fails, or one that
    // runs a modal loop (and so idle again), never brings the block back.
    FirstIdleDone = true;
    const TScreen& screen = app.Screen();
    // The default is 95 % of the screen, centred. On 1920 x 1080 that gives w = 1824, h = 1026,
    // left = 960 - 912 = 48 and top = 540 - 513 = 27. `LoadIniFile` gets the four values by
    // reference and may replace them.
    int w = screen.Width * 95 / 100, h = screen.Height * 95 / 100;
    int left = screen.Width / 2 - w / 2, top = screen.Height / 2 - h / 2;
    // Must be the first step: the language, style and window position steps all use what it reads.
    StartupStep(app, [&] { LoadIniFile(left, top, w, h); });
    StartupStep(app, [&] {
      if (LanguageName == "void") LanguageFromSystemLocale();
    });
    StartupStep(app, [&] {
      app.ProcessMessages();
      ApplyStoredLanguage();
    });
    StartupStep(app, [&] {
      // Style 1 is already in effect from the start, so only 2 and 3 need applying; any other
      // number leaves style 1 in place. `SkinNumber` begins as 3 in the class, so if reading the
      // settings does not change it, the window takes style 3.
      if (SkinNumber == 2 || SkinNumber == 3) ApplyStyle(SkinNumber);
    });
    StartupStep(app, [&] {
      PaintBox1.Refresh();
      PaintBox2.Refresh();
      // One pixel less and one more: the width ends as it was, but the window is asked to resize
      // twice, now with language and style applied.
      SetWidth(Width() - 1);
      SetWidth(Width() + 1);
    });
    // The cast keeps the low 32 bits of the clock, so random numbers differ from one start to the
    // next.
    RandSeed = static_cast<uint32_t>(app.GetClock().WallMilliseconds());
    CheckUpdateAtStart = false;
    StartupStep(app, [&] {
      // An alpha of 1 out of 255 leaves the window all but invisible while it is moved, sized and
      // given its first picture.
      SetAlphaBlend(true);
      SetAlphaBlendValue(1);
      // The computed default width is positive, so -1 can only come from `LoadIniFile` and stands
      // for a maximised window. Otherwise the bounds are applied only in the normal state, so a
      // window already maximised or minimised is not resized.
      if (w == -1)
        SetWindowState(wsMaximized);
      else if (WindowState() == wsNormal)
        SetBounds(left, top, w, h);
    });
    StartupStep(app, [&] {
      if (!program_.FirstArgument().empty()) LoadImageatStartup();
    });
    // Outside the guarded steps on purpose of order: even if sizing or loading the first picture
    // failed with an error that was shown, the window still becomes opaque and visible.
    SetAlphaBlendValue(255);
    Show();
    // What its first paint shows: the zoom, set while the window was
    // hidden, was never written into the label.
    FormPaint();
  }
  // Removes the hover mark once the pointer is off the toolbar, even if no mouse event told of its
  // leaving. Right and bottom edges count as outside: with the corner at x = 100 and a width of
  // 963, x = 1062 is still inside and 1063 is not.
  if (highlight.Visible()) {
    const TPoint p = app.Screen().CursorPos;
    const TPoint corner = Panel1.ClientToScreen(TPoint{0, 0});
    if (p.X < corner.X || p.Y < corner.Y || p.X >= corner.X + Panel1.Width() || p.Y >= corner.Y + Panel1.Height())
      highlight.Hide();
  }
  if (PrefetchPending) {
    // Cleared before the work, so a snapshot taken during the prefetch can set it again for the
    // next idle moment, and a prefetch that throws is not repeated endlessly.
    PrefetchPending = false;
    PrefetchNeighbours();
  }
  if (Visible()) {
    ctx.SetStopRequested(false);
    EffectPanelLink* panel = program_.EffectPanel();
    if (panel) panel->SetRenderingEffectNumber(0);
    program_.Run.Busy = false;
    program_.Run.Finalizing = false;
    // `ReleaseMask` is an optional hook, so it is tested before the call. While brush mode is on,
    // the mask is kept between strokes.
    if (!ManualBrushActive && Brush.ReleaseMask) Brush.ReleaseMask();
    const TForm2* batch = program_.Form2Ptr();
    // The panel returns only when this window is active and no batch window is showing. Until then
    // the flag stays set and the next idle moment tries again.
    if (Active() && !(batch && batch->Visible()) && ReshowPanelPending && panel) {
      panel->ShowPanelWindow();
      ReshowPanelPending = false;
    }
  }
}

// ------------------------------------------------------------- shutdown

void TForm1::FormClose(TCloseAction&) {
  // Nothing a window holds may keep the program from ending: an error in a
  // step is shown, and the next step runs.
  const auto step = [this](const std::function<void()>& action) {
    try {
      action();
    } catch (const std::exception& e) {
      program_.App.HandleException(e);
    }
  };
  // The dialogs' activations put their remembered values into the controls
  // the file is written from. The text dialog's lays its caption on the
  // result too: taken off at once, so that quitting changes no picture,
  // even while a message about the settings shows it.
  TForm9* text = program_.Form9Ptr();
  // The Ptr getters give null for a dialog that does not exist; it then has no values to collect
  // and its steps are skipped.
  TForm5* frames = program_.Form5Ptr();
  if (text) step([text] { text->FormActivate(); });
  if (text) step([text] { text->Close(); });
  if (frames) step([frames] { frames->FormActivate(); });
  // Asks a render still under way to stop before the settings are written.
  program_.Context().SetStopRequested(true);
  // Has to follow the activations, which fill the controls it reads. The frames dialog is closed
  // only afterwards, while the text dialog is already closed by now.
  step([this] { SaveIniFile(); });
  if (frames) step([frames] { frames->Close(); });
  if (TForm3* about = program_.Form3Ptr()) step([about] { about->Close(); });
  // Stands outside the steps, so an error shown by one of them cannot prevent the program from
  // ending.
  program_.App.Terminate();
}

// Empties cursor slots 3 and 2. The two pictures use slot 3 from `FormCreate` on, so this belongs
// at the very end of the window's life.
void TForm1::FormDestroy() {
  TScreen& screen = program_.App.Screen();
  screen.Cursors.erase(3);
  screen.Cursors.erase(2);
}

// Goes through `Close`, so quitting by command takes the same path through `FormClose`, settings
// included, as closing the window.
void TForm1::Quit1Click() { Close(); }

// Shows the source's size fields, not the result's or the zoomed size. With `ImageName` "photo", a
// source of 800 by 600 and `Dpi` 300 the line reads "photo - 800x600 - 300 dpi".
void TForm1::StatusLine() {
  Label1.SetCaption(ImageName + " - " + std::to_string(SourceWidth) + "x" + std::to_string(SourceHeight) + " - " +
                    std::to_string(Dpi) + " dpi");
}

// ---------------------------------------------- steps their features complete
