#pragma once
// The main window: the source and result panes, the toolbar and status
// panels, the run of an effect at full size, the program's start-up at the
// first idle moment and its shutdown.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/history.h"
#include "app/settings.h"
#include "app/update_check.h"
#include "links/window_links.h"
#include "platform/ui/forms.h"

class Program;

// Form 1: the main window.
class TForm1 : public TForm, public MainWindowLink {
 public:
  explicit TForm1(Program& program);
  ~TForm1() override;

  // --- controls, as laid out ---
  TActionMainMenuBar ActionMainMenuBar1{this, "ActionMainMenuBar1"};
  TActionMainMenuBar ActionMainMenuBar2{this, "ActionMainMenuBar2"};  // the run bar
  TPanel Panel1{this, "Panel1"};                                      // toolbar
  // Each visual style's reflection strips under the toolbar icons.
  TImage Reflection1{&Panel1, "Reflection1"}, reflection2{&Panel1, "reflection2"};
  TImage Reflection3{&Panel1, "Reflection3"}, Reflection4{&Panel1, "Reflection4"};
  TImage Reflection5{&Panel1, "Reflection5"}, Reflection6{&Panel1, "Reflection6"};
  TLabel Label2{&Panel1, "Label2"};           // zoom label
  TEdit SkinEdit1{&Panel1, "SkinEdit1"};      // zoom box
  TTrackBar TrackBar3{&Panel1, "TrackBar3"};  // the zoom, never shown
  // The toolbar icons (hand cursor), the greyed undo and redo twins and
  // the highlight that lies over the hovered icon and takes its clicks.
  TImage icon1{&Panel1, "icon1"}, icon2{&Panel1, "icon2"}, icon3{&Panel1, "icon3"}, icon4{&Panel1, "icon4"};
  TImage icon5off{&Panel1, "icon5off"}, icon6off{&Panel1, "icon6off"};
  TImage icon5{&Panel1, "icon5"}, icon6{&Panel1, "icon6"}, icon7{&Panel1, "icon7"}, icon8{&Panel1, "icon8"};
  TImage icon9{&Panel1, "icon9"}, icon10{&Panel1, "icon10"}, icon11{&Panel1, "icon11"}, icon12{&Panel1, "icon12"};
  TImage icon13{&Panel1, "icon13"}, icon14{&Panel1, "icon14"}, icon15{&Panel1, "icon15"};
  TImage icon16{&Panel1, "icon16"}, icon17{&Panel1, "icon17"};
  TImage highlight{&Panel1, "highlight"};
  TScrollBox ScrollBox1{this, "ScrollBox1"};  // source pane
  TPaintBox PaintBox1{&ScrollBox1, "PaintBox1"};
  TImage Image1{&ScrollBox1, "Image1"};       // source picture
  TScrollBox ScrollBox2{this, "ScrollBox2"};  // result pane
  TPaintBox PaintBox2{&ScrollBox2, "PaintBox2"};
  TImage Image2{&ScrollBox2, "Image2"};  // result picture
  TImage Image7{&ScrollBox2, "Image7"};  // cover over the result while the brushstroke frame paints
  TImage Image6{&ScrollBox2, "Image6"};  // busy indicator over the result, animated
  // Frames one pixel outside the toolbar, the panes and the status panel.
  TShape Shape1{this, "Shape1"}, Shape2{this, "Shape2"}, Shape3{this, "Shape3"}, Shape4{this, "Shape4"};
  // The pane backgrounds: dark styles, light style.
  TImage Image10{this, "Image10"}, Image11{this, "Image11"};
  TImage ResizeImage{this, "ResizeImage"};  // split bar
  TPanel Panel2{this, "Panel2"};            // status panel
  TLabel Label1{&Panel2, "Label1"};         // status line
  TLabel Label4{&Panel2, "Label4"};         // last effect's name
  TLabel Label3{&Panel2, "Label3"};         // percent
  TProgressBar ProgressBar1{&Panel2, "ProgressBar1"};
  TTimer Timer1{"Timer1"};          // the run timer
  TTimer Timer2{"Timer2"};          // the full-screen return
  TTimer Timer3{"Timer3"};          // the continuous zoom
  TTimer AccelTimer{"AccelTimer"};  // the pan's glide
  TTimer BusyTimer{"BusyTimer"};    // turns the busy indicator while it shows

  TAction Open1{"Open1"};
  TAction Quit1{"Quit1"};
  TAction Dessin1{"Dessin1"};  // Drawing parameters
  TAction CancelProcess1{"CancelProcess1"};
  TAction Savecurrentimage1{"Savecurrentimage1"};
  TAction RotLeft1{"RotLeft1"};
  TAction RotRight1{"RotRight1"};
  TAction Undo1{"Undo1"};
  TAction Redo1{"Retablir1"};
  TAction Carbon1{"Carbon1"};      // style "Charcoal Dark Slate"
  TAction Slate1{"Slate1"};        // style "Emerald Light Slate"
  TAction Obsidian1{"Obsidian1"};  // style "Obsidian"
  // The other commands of the menu bar; those whose features come later
  // stay greyed until they are connected.
  TAction Savedrawing1{"Savedrawing1"};
  TAction papierpeint1{"papierpeint1"};  // wallpaper
  TAction Impression1{"Impression1"};    // print
  TAction ResizeSource1{"ResizeSource1"};
  TAction Copierpressepapier1{"Copierpressepapier1"};
  TAction Collerpressepapier1{"Collerpressepapier1"};
  TAction ModifySource1{"ModifySource1"};
  TAction AutoContrast1{"AutoContrast1"};
  TAction Invert1{"Invert1"};
  TAction Intervertir1{"Intervertir1"};  // swap the pictures
  TAction Batch1{"Batch1"};
  TAction AjouterTexte1{"AjouterTexte1"};
  TAction Scripting1{"Scripting1"};
  // Named apart from the text table's action: the padded caption of the
  // Help menu's first item is its caption (as for Open1 and Undo1).
  TAction Onlinehelp1{"Aide1"};
  TAction Apropos1{"Apropos1"};  // about
  TAction Thx1{"Thx1"};          // credits
  TAction Coffee1{"Coffee1"};
  TAction Check4update1{"Check4update1"};
  TAction CropStart1{"CropStart1"};  // the toolbar's crop
  TPopupMenu PopupMenu1{"PopupMenu1"};
  // The classic menu: holds commands and captions, never shown.
  TMainMenu MainMenu1{"MainMenu1"};
  // The 23 language actions, in the language table's order.
  std::vector<std::unique_ptr<TAction>> LanguageActions;
  TPopupMenu PopupMenu2{"PopupMenu2"};
  // The panes' context menus, opened by code only.
  TPopupMenu PopupActionBar1{"PopupActionBar1"};
  TPopupMenu PopupActionBar2{"PopupActionBar2"};
  TMainMenu MainMenu2{"MainMenu2"};  // hidden: cancel and save-in-progress

  // --- fields ---
  bool ReshowPanelPending = false;
  bool ManualBrushActive = false;
  bool FreshImage = true;
  bool TaskbarAvailable = false;
  bool FullScreenShown = false;
  // A script runs (ShowScriptRunning): Esc asks to stop it also between
  // its runs, where most of its time passes.
  bool ScriptRunning = false;
  bool CheckUpdateAtStart = true;
  // The first-idle block has run (it runs once, whatever its steps do).
  bool FirstIdleDone = false;
  int Dpi = 300;
  std::string LanguageName = "void";
  std::string ImageName;
  std::string EffectName, OpenDir, CustomBrushDir, SaveDir;
  int64_t AverageRed = 116, AverageGreen = 149, AverageBlue = 69;
  int SavedZoom = 100;
  int SourceWidth = 0, SourceHeight = 0, ResultWidth = 0, ResultHeight = 0;
  int SkinNumber = 3;
  // The frames dialog's frame type (0..5).
  int FrameType = 1;
  bool ZoomKeyHeld = false, CropMode = false, CropSelecting = false;
  int SplitOffset = 0;
  int PanVelocityX = 0, PanVelocityY = 0;
  int LastMouseX = 0, LastMouseY = 0;
  bool Panning = false, DraggingCaption = false;
  int CropStartX = 0, CropStartY = 0;
  TBitmap CropOriginal, CropHighlight;
  bool ResultHintEnabled = true;
  int ZoomDirection = -1, ZoomStep = 1;
  // The product's web site (the update check, the help and about links).
  std::string SiteAddress = DefaultSiteAddress();
  // The applied visual style's name.
  std::string StyleName;

  // --- start-up and shutdown ---
  void FormCreate();
  void AppIdle(bool& done);
  void AppMinimize();
  void FormClose(TCloseAction& action);
  void FormDestroy();
  void Quit1Click();

  // --- the full-size run ---
  void Timer1Timer();
  void Canceloperation1Click();
  void Sketchit1Click();
  void FormKeyDown(TKey& key, TShiftState shift);
  // The full-size run of `effect` with the window's steps around it.
  void RunEffectMethod(int effect);
  // The chosen effect on a brush stroke's region, from `src` into `dst`.
  void ProcessManualBrush(TBitmap& src, TBitmap& dst) override;

  // --- services of the window to the other forms ---
  const TBitmap& SourcePicture() const override;
  const TBitmap& ResultPicture() const override;
  bool PictureSizesDiffer() const override;
  void ArmRun(int milliseconds) override;
  void ActivateMainWindow() override;
  void BringMainWindowForward() override;
  int StoredFrameType() const override { return FrameType; }
  void StoreFrameType(int type) override { FrameType = type; }
  void ResultFramed(int width, int height) override;
  bool RunPending() const override;
  void PutPicture(int kind, const TBitmap& picture) override;
  void PutBatchPicture(TBitmap&& picture, const std::string& path) override;
  std::string OpenedFileName() const override { return OpenPictureDialog1.FileName; }
  void WriteStatusLine(const std::string& name) override { StatusLineWith(name); }
  void SetOpenedFileName(const std::string& path) override { OpenPictureDialog1.FileName = path; }
  void RecordSnapshot(int kind) override { SaveToHistory(kind); }
  SharedJpeg ResultSnapshotJpeg(int quality) const override;
  void TurnPictures(bool right) override;
  void InvertPictures() override { NegativeImages(); }
  void SwapPictures() override;
  void SourceChanged() override;
  void ShowScriptRunning(bool running) override;
  // The busy indicator over the result pane, turned by BusyTimer's ticks.
  void ShowBusyIndicator();
  void HideBusyIndicator();
  void BusyTimerTimer();
  int BusyFrame() const { return busyFrame_; }
  void EnableRotateShortcuts(bool on) override;
  // The Tools menu's script and batch commands (main_window_automation.cpp).
  void Script1Click();
  void Batchprocessing1Click();
  void BindAutomationCommands();
  TBitmap& EditableSource() override { return Image1.Picture(); }
  TBitmap& EditableResult() override { return Image2.Picture(); }
  void ResultDrawn() override;
  TSize SourceSize() const override { return {SourceWidth, SourceHeight}; }
  TSize ResultSize() const override { return {ResultWidth, ResultHeight}; }
  void SetCaptionKeys(bool on) override;
  TPoint MainWindowOrigin() const override { return TPoint{Left(), Top()}; }
  std::string AppliedStyleName() const override { return StyleName; }
  void NextStyleFromPanel() override;
  void OpenEffectPanel() override { Sketchit1Click(); }
  void PassKeyDown(TKey& key, TShiftState shift) override { FormKeyDown(key, shift); }
  bool PassShortCut(TKey key, TShiftState shift) override { return Visible() && IsShortCut(key, shift); }
  std::string CustomBrushFolder() const override { return CustomBrushDir; }
  void SetCustomBrushFolder(const std::string& folder) override { CustomBrushDir = folder; }
  TSize SourcePaneSize() const override { return {Image1.Width(), Image1.Height()}; }
  TSize ResultPaneSize() const override { return {Image2.Width(), Image2.Height()}; }
  void ResultPictureChanged() override { Image2.PictureChanged(); }
  int ResultCursor() const override { return Image2.Cursor(); }
  void SetResultCursor(int slot) override { Image2.SetCursor(slot); }
  bool BrushMode() const override { return ManualBrushActive; }
  void SetBrushMode(bool on) override { ManualBrushActive = on; }
  BrushHooks& BrushStroke() override { return Brush; }
  CaptionDragHooks& CaptionDragging() override { return CaptionDrag; }
  void ShowStatus(const std::string& text) override { Label4.SetCaption(text); }
  void ShowVeil(int alpha) override;
  void RepaintVeil() override;
  void HideVeil() override;
  // The text and retouch dialogs' commands.
  void Ajoutdetexte1Click();
  void ModifySourceImage1Click();
  // The text dialog's caption comes off the result picture (the dialog
  // closes) before anything replaces that picture: a caption erased later
  // would write the old picture's pixels into the new one.
  void LiftCaption();
  void CenterImages();
  void TrackBar3Change();
  void FormResize();
  // The finishing pass at the end of every run (app/finalize.cpp).
  void Finalize();

  // --- the view: zoom, pan, split bar, pane painting ---
  // The natural-size sequence around a change of picture size: note the
  // zoom, ShowNaturalSize, change the pictures, TakeNaturalSizes (the four
  // size fields, stretching back on), clear Busy, set the zoom back,
  // CenterImages.
  void ShowNaturalSize();
  void TakeNaturalSizes();
  void BoundImages();
  void writezoomvalue();
  void FormPaint();
  void Timer3Timer();
  void AccelTimerTimer();
  void FormMouseWheel(int wheelDelta, TShiftState shift, bool& handled);
  void Label2Click();
  void SkinEdit1KeyPress(char& key);
  void HideZoomBox();
  void ResizeImageDblClick();
  void ResizeImageMouseMove(TShiftState shift, int x, int y);
  void ResizeImageMouseUp(TMouseButton button, TShiftState shift, int x, int y);
  void SweepRight();
  void SweepLeft();
  void CentreSplit();
  // The pan step with the pointer's screen position.
  void PanStep(int x, int y);
  // Sets the zoom, as every zoom input does (the track bar clamps it).
  void SetZoom(int zoom);
  int Zoom() const override { return TrackBar3.Position(); }
  // The pane backgrounds' style colour of windows (split bar).
  TColor StyleWindowColour() const;
  // The split bar in the style's colour.
  void PaintSplitBar();

  // --- pointer interaction on the panes ---
  void Image1MouseDown(TMouseButton button, TShiftState shift, int x, int y);
  void Image1MouseMove(TShiftState shift, int x, int y);
  void Image1MouseUp(TMouseButton button, TShiftState shift, int x, int y);
  void Image1DblClick();
  void Image2MouseDown(TMouseButton button, TShiftState shift, int x, int y);
  void Image2MouseMove(TShiftState shift, int x, int y);
  void Image2MouseUp(TMouseButton button, TShiftState shift, int x, int y);
  void Image2DblClick();
  void Image2MouseEnter();
  void PaintBox1MouseEnter();
  void PaintBox2MouseEnter();
  void CropStart();
  // Ends an armed or running crop selection, the picture restored (a run
  // starting must never find the source shrunk under it).
  void CancelCrop();
  void Timer2Timer();
  // The size the full-screen picture takes on a mw x mh monitor, for a
  // picture shown w x h.
  static TRect FullScreenFit(int w, int h, int mw, int mh);
  CaptionDragHooks CaptionDrag;
  BrushHooks Brush;

  // --- keys, toolbar and hints ---
  void FormKeyUp(TKey& key, TShiftState shift);
  // Ends a numpad zoom hold (key up, or the focus gone with the key-up).
  void EndZoomKeyHold();
  // Insert: the window hides, takes the next style and shows again.
  void InsertNextStyle();
  TImage* Icon(int n);
  void icon1MouseEnter(TImage& icon);
  void ShowToolbarHint(TImage& icon);
  void HideToolbarHint();
  void highlightMouseDown(TMouseButton button, TShiftState shift, int x, int y);
  void highlightMouseUp(TMouseButton button, TShiftState shift, int x, int y);
  void Panel1MouseLeave();
  void Panel1MouseMove(TShiftState shift, int x, int y);
  void AppShowHint(std::string& hintText, bool& canShow, THintInfo& info);
  // The icon number under a point of the window's client area, 0 for none.
  int ToolbarIconAt(int clientX) const;
  // Undo and redo icons: the coloured one while the command is available,
  // the greyed twin otherwise.
  void SetHistoryIcons(bool undoAvailable, bool redoAvailable);

  // --- start-up steps whose features complete them ---
  void LoadIniFile(int& left, int& top, int& width, int& height);
  // Writes the settings file from the windows and StoredSettings.
  void SaveIniFile();
  // What the settings file gave, for the windows that take their values
  // from it, and kept for the values no window holds.
  Settings StoredSettings;
  // The settings file could not be read whole: the next write first moves
  // it aside (SettingsBackupPath), so nothing of it is lost for good.
  bool KeepDamagedSettings = false;
  void LanguageFromSystemLocale();
  void ApplyStoredLanguage();
  // Ticks the language's menu item and action, unticks the others.
  void LanguageChecked(const std::string& name);
  // The visual styles: the three menu handlers share ApplyStyle; Insert
  // moves on to the next style.
  void ApplyStyle(int skinNumber);
  void Carbon1Click() { ApplyStyle(1); }
  void Slate1Click() { ApplyStyle(2); }
  void Obsidian1Click() { ApplyStyle(3); }
  void NextStyle();
  // The update check: the command, and the silent form that says nothing
  // when the program is up to date or the site cannot be reached.
  void CheckforupdateClick();
  // The Help menu's small windows and the online help; none opens while a
  // run is under way.
  // Print...: the print preview, modeless and in front.
  void Imprimer1Click();
  void About2Click();
  void Aideenligne1Click();
  void Remerciements1Click();
  void Unpetitcaf1Click();
  // The toolbar's coffee icon: the donation window, then the main window
  // to the front.
  void PayPal();
  void Check4Update();
  void Check4Update2();
  void LoadImageatStartup();
  void PaintPane(TPaintBox& box);

  // --- the undo history (history.cpp) ---
  static constexpr int kMaxHistoryEntries = 510;
  // Kind of the entry at each position (1 source, 2 result, 0 none);
  // position 0 is never used.
  std::array<int, 512> HistoryKinds{};
  int HistoryIndex = 0;
  // JPEG snapshots of each kind, oldest first, with their names.
  std::vector<Snapshot> SourceShots, ResultShots;
  std::vector<std::string> SourceShotNames, ResultShotNames;
  // The resolution each source snapshot was taken at: an undo back to
  // another picture brings its resolution back with its name.
  std::vector<int> SourceShotDpis;
  int SourceShotIndex = -1, ResultShotIndex = -1;
  // The pictures the next Undo and Redo restore, decoded ahead.
  SnapshotPrefetch UndoPrefetch, RedoPrefetch;
  bool PrefetchPending = false;  // a snapshot was taken since the last idle moment
  // Whether Undo and Redo are offered (menu items and toolbar icons).
  bool UndoEnabled = false, RedoEnabled = false;
  void SaveToHistory(int kind);
  void CleanHistory();
  void undo();
  void redo();
  void Annuler1Click();
  void Rtablir1Click();
  void EnableUndo(bool on);
  void EnableRedo(bool on);
  // Re-arms the effect panel's preview after the source changed: at 100 %
  // and centred, or centred at the zoom it has.
  void ResetPanelPreview(int interval);
  void CentrePanelPreview();

  // --- pictures in (picture_input.cpp) ---
  // The open and save dialogs: the chosen file name stays after a command.
  FileDialogOptions OpenPictureDialog1, SavePictureDialog1;
  // Limits of the picture download: a server that drips or never ends its
  // answer is given up within a minute.
  HttpLimits DownloadLimits = [] {
    HttpLimits limits;
    limits.TimeoutSeconds = 45;
    return limits;
  }();
  void Openpicture1Click();
  void Colleruneimagedepuislepressepapier1Click();  // paste
  // Files dropped on the source pane; the first one is loaded.
  void ImageFileDrop(const std::vector<std::string>& files);
  // A picture file by its extension; false when the extension is not one
  // of the program's (nothing changes then).
  bool LoadImageFile(const std::string& fileName);
  TBitmap DownloadImage(const std::string& url);
  // Waits with the event loop running (no idle).
  void Delay(int ms);

  // --- pictures out (picture_output.cpp) ---
  void Savepicture1Click();
  void Saveinprogress1Click();
  void Copierledessindanslepressepapier1Click();  // copy
  void EnregistrerenfonddcranWindows1Click();     // wallpaper

  // --- the source-image commands (source_commands.cpp) ---
  void Rotateright1Click();
  void Rotateleft1Click();
  void Redimensionnerlimagesource1Click();  // shows the resize dialog
  void resizesource(int width, int height);
  void NegativeImages();
  void Invert1Execute();
  void Automaticcontrast1Click();
  void Swap1Click();
  void SwapImages();
  // Binds the picture commands to the window's actions of their names.
  void BindPictureCommands();
  void StatusLineWith(const std::string& name);

 private:
  // Steps of the finishing pass.
  void FinishStoppedRun();
  void FinishRun(bool addFrame, int type, int margin, TColor fill);
  void PaintBrushstrokeFrame(int margin, TColor fill);
  void AddCaption();
  bool AskStopQuestion();
  void StatusLine();
  void RunUpdateCheck(bool silent);
  // A check waits for the site with the window alive; a second one asked
  // meanwhile is not started.
  bool updateCheckRunning_ = false;
  // An open stops the preview, waits and reads with the loop running: a
  // second open begun meanwhile, or a picture pasted or dropped, would be
  // put under the one it then takes (or under its cancelling).
  bool openingPicture_ = false;
  void BuildMenus();
  void DiscardRedoTail();
  void RestoreShot(int kind, SnapshotPrefetch& prefetch);
  void TakeRestoredSizes();
  void PrefetchNeighbours();
  TMenuItem& BuildClassicMenu();
  void BuildLanguageMenus(TMenuItem& classicHelp, TMenuItem& barHelp);
  void SetHourglass(bool on);
  void ReadPaneSizes();
  void TakeNewPicture(TBitmap&& picture);
  void ClearEffectName();
  void ShowVeil(bool on);
  void FitZoom();
  void FinishOpen();
  std::optional<TBitmap> ReadDroppedOrNamedFile(const std::string& fileName);
  void ShowLoadedPicture(TBitmap&& picture, const std::string& statusName);
  void PrepareSaveDialog(const std::string& defaultName);
  // Writes the result as the dialog's filter says; false when the user
  // declined to overwrite. `beforeAsking` runs before that question.
  bool WriteResultFile(const std::string& dialogName, int filterIndex, const std::function<void()>& beforeAsking);
  void RotatePictures(int degrees);
  // Both pictures a quarter turn, unless the text dialog is open.
  void TurnBothPictures(int degrees);
  void BuildToolbar();
  void GreyUnconnectedCommands();
  void BuildViewControls();
  void LoadWindowArtwork();
  // The toolbar's icons and highlight for the style's toolbar: pale glyphs
  // on the dark styles', dark glyphs on the light style's.
  void ShowToolbarArtwork(bool lightToolbar);
  struct ToolbarArt {
    TBitmap Icons, Highlight;
  };
  ToolbarArt toolbarArt_[2];
  void PaintPaneOf(TPaintBox& box, TImage& picture, bool sourcePane);
  void CropPress(TImage& picture, int x, int y);
  void RubberBandStep(TImage& picture, TScrollBox& pane, int x, int y);
  void CropEnd(TImage& picture, int x, int y);
  void EdgeScrollStep(TImage& picture, TScrollBox& pane, int x, int y);
  void BrushEdgeScroll(int x, int y);
  void ShowFullScreen(TImage& picture);
  bool CaptionHit(int px, int py) const;
  // The effect panel renders a preview or a brush stroke.
  bool PreviewRendering() const;
  void RunIconCommand(int n);
  // The pointer's position over a control in screen coordinates.
  TPoint ScreenPos(const TControl& control, int x, int y) const;

  Program& program_;
  // The picture a crop selection was pressed on (its copies match it).
  TImage* cropPicture_ = nullptr;
  int busyFrame_ = 0;
};

// Refuses a picture beyond the row and column limits with a message, in
// the interface language, that names what brought it in (a command, a
// file or an address).
void RequireSupportedSize(int width, int height, const std::string& what);
