#include "app/main_window.h"

#include <algorithm>

#include "app/app_context.h"
#include "app/program.h"
#include "app/small_forms.h"
#include "app/splash.h"
#include "automation/automation_forms.h"
#include "imaging/angle_table.h"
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
    throw;
  } catch (const std::exception& e) {
    app.HandleException(e);
  }
}

}  // namespace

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

  OnKeyDown = [this](TKey& key, TShiftState shift) { FormKeyDown(key, shift); };
  OnClose = [this](TCloseAction& action) { FormClose(action); };
  OnResize = [this] { FormResize(); };
  OnCreate = [this] { FormCreate(); };
}

TForm1::~TForm1() = default;

void TForm1::BuildMenus() {
  Open1.Caption = "&Open...";
  Open1.ShortCut = ShortCut('O', ssCtrl);
  Open1.OnExecute = [this] { Openpicture1Click(); };
  Quit1.Caption = "&Quit";
  Quit1.OnExecute = [this] { Quit1Click(); };
  Dessin1.Caption = "Drawing parameters...";
  Dessin1.ShortCut = VK_F10;
  Dessin1.OnExecute = [this] { Sketchit1Click(); };
  CancelProcess1.Caption = "Interrupt process (ESC)";
  CancelProcess1.OnExecute = [this] { Canceloperation1Click(); };
  Savecurrentimage1.Caption = "Save current image";
  RotLeft1.Caption = "Rotate left";
  RotRight1.Caption = "Rotate right";
  Undo1.Caption = "&Undo";
  Undo1.ShortCut = ShortCut('Z', ssCtrl);
  Undo1.OnExecute = [this] { Annuler1Click(); };
  Redo1.Caption = "&Redo";
  Redo1.ShortCut = ShortCut('Z', ssCtrl | ssAlt);
  Redo1.OnExecute = [this] { Rtablir1Click(); };
  Carbon1.Caption = "Charcoal Dark Slate";
  Slate1.Caption = "Emerald Light Slate";
  Obsidian1.Caption = "Obsidian";
  Carbon1.OnExecute = [this] { Carbon1Click(); };
  Slate1.OnExecute = [this] { Slate1Click(); };
  Obsidian1.OnExecute = [this] { Obsidian1Click(); };
  Carbon1.Checked = true;
  Actions = {&Open1, &Quit1, &Dessin1, &RotLeft1, &RotRight1, &Undo1, &Redo1};

  TMenuItem& file = ActionMainMenuBar1.Items.Add("File1", "&File");
  file.Add("Ouvrir2", "", &Open1);
  file.AddSeparator();
  file.Add("Quit2", "", &Quit1);
  TMenuItem& edit = ActionMainMenuBar1.Items.Add("Edit1", "&Edit");
  edit.Add("Cancel2", "", &Undo1);
  edit.Add("Redo2", "", &Redo1);
  edit.AddSeparator();
  edit.Add("Rotateleft1", "", &RotLeft1);
  edit.Add("Rotateright1", "", &RotRight1);
  TMenuItem& effects = ActionMainMenuBar1.Items.Add("Effects1", "Effe&cts");
  effects.Add("Sketchit1", "", &Dessin1);
  TMenuItem& style = ActionMainMenuBar1.Items.Add("Style1", "&Style");
  style.Add("Carbon2", "", &Carbon1);
  style.Add("Slate2", "", &Slate1);
  style.Add("Obsidian2", "", &Obsidian1);
  TMenuItem& help = ActionMainMenuBar1.Items.Add("About1", "&Help");
  BuildLanguageMenus(help);
  Check4update1.Caption = "Check for update";
  Check4update1.ShortCut = ShortCut('U', ssCtrl);
  Check4update1.OnExecute = [this] { CheckforupdateClick(); };
  Actions.push_back(&Check4update1);
  help.Add("Checkforupdate1", "", &Check4update1);
  ActionMainMenuBar1.ItemsChanged();

  ActionMainMenuBar2.Items.Add("CancelProcess2", "", &CancelProcess1);
  ActionMainMenuBar2.Items.Add("Savecurrentimage2", "", &Savecurrentimage1);
  ActionMainMenuBar2.ItemsChanged();
  MainMenu2.Items.Add("Canceloperation1", "", &CancelProcess1);
  MainMenu2.Items.Add("Saveinprogress1", "", &Savecurrentimage1);
  // The design caption tells nothing any more (the first idle moment has
  // its own flag) but stays as laid out.
  PopupMenu1.Items.Add("Open3", "&Open");
  RegisterComponents({&PopupMenu1, &MainMenu1, &MainMenu2, &Savecurrentimage1, &CancelProcess1, &Carbon1, &Slate1,
                      &Obsidian1});
}

// ------------------------------------------------------------- start-up

void TForm1::FormCreate() {
  TApplication& app = program_.App;
  ActionMainMenuBar1.AllowHiding = true;
  ActionMainMenuBar2.AllowHiding = true;
  ActionMainMenuBar2.Hide();
  program_.Run.Finalizing = false;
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
  SourceWidth = Image1.Width();
  SourceHeight = Image1.Height();
  ResultWidth = Image2.Width();
  ResultHeight = Image2.Height();
  program_.Run.Busy = false;
  FullScreenShown = false;
  FillAngleTable();
  SetFontSize(10);
  if (!program_.Silent()) {
    MinWidth = 770;
    MinHeight = 110;
  } else {
    app.OnMinimize = [this] { AppMinimize(); };
    app.OnRestore = [this] { AppMinimize(); };
    app.Minimize();
    AppMinimize();
  }
  // The splash's version label fades in while it slides to the right.
  if (TSplashForm* splash = program_.Splash()) {
    splash->Label1.Show();
    splash->DoubleBuffered = true;
    app.ProcessMessages();
    for (int k = 0; k <= 15750; ++k) {
      const int g = k / 100 + 35;
      splash->Label1.SetFontColor(RGB(g, g, g));
      splash->Label1.SetLeft(k / 250 + 258);
      if (k % 35 == 0) app.ProcessMessages();
      if (k % 155 == 0) app.GetClock().Sleep(2);
    }
  }
  HistoryKinds.fill(0);
  HistoryIndex = 0;
  SourceShotIndex = -1;
  ResultShotIndex = -1;
  SaveToHistory(1);
  SaveToHistory(2);
  EnableUndo(false);
  EnableRedo(false);
  BindPictureCommands();
  FormResize();
}

void TForm1::AppMinimize() { program_.App.SetTaskbarButtonVisible(false); }

void TForm1::AppIdle(bool&) {
  TApplication& app = program_.App;
  AppRenderContext& ctx = program_.Context();
  if (!FirstIdleDone) {
    // Counted as done before its steps run: a step that fails, or one that
    // runs a modal loop (and so idle again), never brings the block back.
    FirstIdleDone = true;
    const TScreen& screen = app.Screen();
    int w = screen.Width * 95 / 100, h = screen.Height * 95 / 100;
    int left = screen.Width / 2 - w / 2, top = screen.Height / 2 - h / 2;
    StartupStep(app, [&] { LoadIniFile(left, top, w, h); });
    StartupStep(app, [&] {
      if (LanguageName == "void") LanguageFromSystemLocale();
    });
    StartupStep(app, [&] {
      app.ProcessMessages();
      ApplyStoredLanguage();
    });
    StartupStep(app, [&] {
      if (SkinNumber == 2 || SkinNumber == 3) ApplyStyle(SkinNumber);
    });
    StartupStep(app, [&] {
      PaintBox1.Refresh();
      PaintBox2.Refresh();
      SetWidth(Width() - 1);
      SetWidth(Width() + 1);
    });
    RandSeed = static_cast<uint32_t>(app.GetClock().WallMilliseconds());
    CheckUpdateAtStart = false;
    StartupStep(app, [&] {
      SetAlphaBlend(true);
      SetAlphaBlendValue(1);
      if (w == -1)
        SetWindowState(wsMaximized);
      else if (WindowState() == wsNormal)
        SetBounds(left, top, w, h);
    });
    StartupStep(app, [&] {
      if (!program_.FirstArgument().empty()) LoadImageatStartup();
    });
    SetAlphaBlendValue(255);
    Show();
  }
  if (Visible()) {
    ctx.SetStopRequested(false);
    EffectPanelLink* panel = program_.EffectPanel();
    if (panel) panel->SetRenderingEffectNumber(0);
    program_.Run.Busy = false;
    program_.Run.Finalizing = false;
    const TForm2* batch = program_.Form2Ptr();
    if (Active() && !(batch && batch->Visible()) && ReshowPanelPending && panel) {
      panel->ShowPanelWindow();
      ReshowPanelPending = false;
    }
  }
}

// ------------------------------------------------------------- shutdown

void TForm1::FormClose(TCloseAction&) {
  if (TForm9* text = program_.Form9Ptr()) text->FormActivate();
  if (TForm5* frames = program_.Form5Ptr()) frames->FormActivate();
  program_.Context().SetStopRequested(true);
  SaveIniFile();
  if (TForm9* text = program_.Form9Ptr()) text->Close();
  if (TForm5* frames = program_.Form5Ptr()) frames->Close();
  if (TForm3* about = program_.Form3Ptr()) about->Close();
  program_.App.Terminate();
}

void TForm1::FormDestroy() {
  TScreen& screen = program_.App.Screen();
  screen.Cursors.erase(3);
  screen.Cursors.erase(2);
}

void TForm1::Quit1Click() { Close(); }

// ------------------------------------------------------------ the panes

void TForm1::FormResize() {
  const int cw = ClientWidth(), ch = ClientHeight();
  SplitOffset = std::min(SplitOffset, cw / 2 - 10);
  SplitOffset = std::max(SplitOffset, 10 - cw / 2);
  const int s = SplitOffset;
  const int bar = ActionMainMenuBar1.Height();
  ResizeImage.SetBounds(cw / 2 - s - 4, Panel1.Height(), 8, ch - Panel1.Height() - 10 - Panel2.Height());
  Panel1.SetBounds(4, bar + 4, cw - 9, Panel1.Height());
  const int paneTop = Panel1.Height() + bar + 8;
  const int paneHeight = ch - Panel1.Height() - 21 - Panel2.Height() - bar;
  ScrollBox2.SetBounds(cw / 2 - s + 3, paneTop, cw / 2 + s - 8 + cw % 2, paneHeight);
  ScrollBox1.SetBounds(4, paneTop, cw / 2 - s - 7, paneHeight);
  Label2.SetLeft(Panel1.ClientWidth() - 37 - 3 * 38 - SkinEdit1.Width() - 24);
  SkinEdit1.SetLeft(Label2.Left());
  CenterImages();
  Panel2.SetBounds(4, ScrollBox1.Top() + ScrollBox1.Height() + 5, cw - 9, Panel2.Height());
}

void TForm1::CenterImages() {
  Image1.SetBounds(ScrollBox1.Width() / 2 - Image1.Width() / 2, ScrollBox1.Height() / 2 - Image1.Height() / 2,
                   Image1.Width(), Image1.Height());
  Image2.SetBounds(ScrollBox2.Width() / 2 - Image2.Width() / 2, ScrollBox2.Height() / 2 - Image2.Height() / 2,
                   Image2.Width(), Image2.Height());
  PaintBox2.Repaint();
  PaintBox1.Repaint();
}

void TForm1::TrackBar3Change() {
  const int z = TrackBar3.Position();
  SkinEdit1.Hide();
  if (!program_.Run.Busy) {
    const int oldW1 = Image1.Width(), oldH1 = Image1.Height();
    const int oldW2 = Image2.Width(), oldH2 = Image2.Height();
    for (TImage* image : {&Image1, &Image2}) {
      image->SetAutoSize(false);
      image->SetStretch(true);
    }
    const int w1 = z * SourceWidth / 100, h1 = z * SourceHeight / 100;
    const int w2 = z * ResultWidth / 100, h2 = z * ResultHeight / 100;
    Label2.SetCaption(std::to_string(z) + " %");
    // Each picture keeps its centre where it was.
    Image1.SetBounds(Image1.Left() - (w1 - oldW1) / 2, Image1.Top() - (h1 - oldH1) / 2, w1, h1);
    Image2.SetBounds(Image2.Left() - (w2 - oldW2) / 2, Image2.Top() - (h2 - oldH2) / 2, w2, h2);
    PaintBox1.Repaint();
    PaintBox2.Repaint();
  }
  SkinEdit1.SetText(std::to_string(z));
  if (Visible()) Label2.SetCaption(std::to_string(z) + " %");
}

void TForm1::PaintPane(TPaintBox& box) {
  // The visual styles bring the pane backgrounds and the drop shadows.
  box.Canvas().Bitmap().Fill(RGB(58, 58, 58));
}

void TForm1::ShowNaturalSize() {
  for (TImage* image : {&Image1, &Image2}) {
    image->SetAutoSize(true);
    image->SetStretch(false);
  }
  TrackBar3.SetPosition(100);
}

void TForm1::StatusLine() {
  Label1.SetCaption(ImageName + " - " + std::to_string(SourceWidth) + "x" + std::to_string(SourceHeight) + " - " +
                    std::to_string(Dpi) + " dpi");
}

// ---------------------------------------------- steps their features complete

