#pragma once
// What the windows ask of each other. A window reaches another only through
// these, never through its controls, so each can change its controls freely.
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "links/settings_values.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/geometry.h"
#include "platform/ui/keys.h"

class TForm;

// What the text dialog gives the result pane for dragging its caption.
struct CaptionDragHooks {
  // The caption's box on the result picture (picture pixels) while the
  // text dialog shows; nothing otherwise.
  std::function<std::optional<TRect>()> Box;
  // A drag starts: the position preset becomes "User defined".
  std::function<void()> BeginDrag;
  // The caption's new top-left corner (picture pixels).
  std::function<void(int left, int top)> MoveTo;
};

// What the manual brush gives the result pane and the zoom.
struct BrushHooks {
  std::function<void()> Begin;
  std::function<void(int px, int py)> Stamp;
  std::function<void(int px, int py)> End;
  // Closes the brush palette (which ends brush mode).
  std::function<void()> ClosePalette;
  bool PaletteVisible = false;
  // The brush size (5..199) the wheel changes, and the brush cursor to
  // build again after a zoom change.
  std::function<int()> Size;
  std::function<void(int size)> SetSize;
  std::function<void()> RebuildCursor;
  // Frees the stroke mask (the idle moment does it while the mode is off).
  std::function<void()> ReleaseMask;
};

// The main window, as the effect panel and the dialogs see it.
class MainWindowLink {
 public:
  virtual ~MainWindowLink() = default;
  // The pictures of the source and result panes.
  virtual const TBitmap& SourcePicture() const = 0;
  virtual const TBitmap& ResultPicture() const = 0;
  // The source and result picture controls differ in width or in height.
  virtual bool PictureSizesDiffer() const = 0;
  // Arms the run timer: the full-size run starts `milliseconds` later.
  virtual void ArmRun(int milliseconds) = 0;
  // Brings the main window to the front and gives it the focus.
  virtual void ActivateMainWindow() = 0;
  // Brings the main window to the front for a moment: on top of the
  // others, its toolbar focused, then a normal window again.
  virtual void BringMainWindowForward() = 0;
  // The frame type the frames dialog shows and the finishing pass uses.
  virtual int StoredFrameType() const = 0;
  virtual void StoreFrameType(int type) = 0;
  // The result picture has taken a framed size: the sizes recorded, the
  // zoom at 100 and both panes centred.
  virtual void ResultFramed(int width, int height) = 0;

  // --- what the script runner and the batch ask of it ---
  // The run timer is armed: a full-size run is still to come.
  virtual bool RunPending() const = 0;
  // A picture into the source pane (kind 1) or the result pane (kind 2),
  // inside the pane update: zoom at 100, both panes at their natural size,
  // the four sizes recorded, stretching back on, both panes centred. The
  // source's status line follows. No snapshot.
  virtual void PutPicture(int kind, const TBitmap& picture) = 0;
  // A batch file: both panes take it, nothing else changes (no snapshot,
  // no status line, no resolution); its path is the picture's name and the
  // Open dialog's file name.
  virtual void PutBatchPicture(TBitmap&& picture, const std::string& path) = 0;
  // The Open dialog's file name ("" when none).
  virtual std::string OpenedFileName() const = 0;
  // The status line naming `name`, with the source's size and resolution.
  virtual void WriteStatusLine(const std::string& name) = 0;
  virtual void SetOpenedFileName(const std::string& path) = 0;
  // Records an undo snapshot of the source (1) or the result (2).
  virtual void RecordSnapshot(int kind) = 0;
  // The undo history's latest snapshot when it is of the result and JPEG
  // at `quality` with no resolution (perhaps still being encoded), else
  // null. A snapshot is never shared with another: a caller that kept the
  // one from before a run tells a new one from it.
  using SharedJpeg = std::shared_ptr<const std::shared_future<std::vector<uint8_t>>>;
  virtual SharedJpeg ResultSnapshotJpeg(int quality) const = 0;
  // The picture commands of the Edit menu, without their checks of the
  // open windows: turn both a quarter left or right, invert both, swap the
  // two (refused while Busy).
  virtual void TurnPictures(bool right) = 0;
  virtual void InvertPictures() = 0;
  virtual void SwapPictures() = 0;
  // Repaints the source pane after its picture changed in place.
  virtual void SourceChanged() = 0;
  // While a script runs: the busy indicator over the result and the
  // save-in-progress command greyed.
  virtual void ShowScriptRunning(bool running) = 0;
  // The rotate commands' keyboard shortcuts (L and R) on or off.
  virtual void EnableRotateShortcuts(bool on) = 0;
  // The pictures to draw on (their canvases keep their fonts), and the
  // result pane shown again once it was drawn on.
  virtual TBitmap& EditableSource() = 0;
  virtual TBitmap& EditableResult() = 0;
  virtual void ResultDrawn() = 0;
  // The sizes the window holds for the pictures.
  virtual TSize SourceSize() const = 0;
  virtual TSize ResultSize() const = 0;
  // The paste, copy and rotate keys: off while the text dialog shows, so
  // that its text box gets them.
  virtual void SetCaptionKeys(bool on) = 0;

  // --- what the effect panel, the brush and the text dialog ask of it ---
  // The window's top-left corner on the screen.
  virtual TPoint MainWindowOrigin() const = 0;
  // The applied visual style's name.
  virtual std::string AppliedStyleName() const = 0;
  // The panel's Insert key: the next style, the window repainted in it.
  virtual void NextStyleFromPanel() = 0;
  // The effect panel shown as the Sketch command shows it.
  virtual void OpenEffectPanel() = 0;
  // A key the window handles as its own (the wait window's Escape).
  virtual void PassKeyDown(TKey& key, TShiftState shift) = 0;
  // A key pressed in another window that is one of this window's command
  // keys (R, Ctrl+Z, F12, ...): runs the command and answers true.
  virtual bool PassShortCut(TKey key, TShiftState shift) = 0;
  // The folder the custom brush was last loaded from ("" when none).
  virtual std::string CustomBrushFolder() const = 0;
  virtual void SetCustomBrushFolder(const std::string& folder) = 0;
  // The zoom of the panes (percent).
  virtual int Zoom() const = 0;
  // The sizes of the source and result picture controls.
  virtual TSize SourcePaneSize() const = 0;
  virtual TSize ResultPaneSize() const = 0;
  // The result pane's picture changed in place (shown at the next paint).
  virtual void ResultPictureChanged() = 0;
  // The cursor slot over the result pane.
  virtual int ResultCursor() const = 0;
  virtual void SetResultCursor(int slot) = 0;
  // The brush mode is on: the result pane's pointer paints strokes.
  virtual bool BrushMode() const = 0;
  virtual void SetBrushMode(bool on) = 0;
  // The hooks the brush palette and the text dialog install for the
  // result pane's pointer.
  virtual BrushHooks& BrushStroke() = 0;
  virtual CaptionDragHooks& CaptionDragging() = 0;
  // The chosen effect on a brush stroke's region, from `src` into `dst`.
  virtual void ProcessManualBrush(TBitmap& src, TBitmap& dst) = 0;
  // The status line's text.
  virtual void ShowStatus(const std::string& text) = 0;
  // The see-through veil over the window while a script runs.
  virtual void ShowVeil(int alpha) = 0;
  virtual void RepaintVeil() = 0;
  virtual void HideVeil() = 0;
};

// A window that holds values of the settings file: it takes them when the
// file is read and gives them back before it is written.
class SettingsHolder {
 public:
  virtual ~SettingsHolder() = default;
  virtual void TakeSettings(const Settings& values) = 0;
  virtual void GiveSettings(Settings& values) const = 0;
};

// The effect panel, as the main window and the dialogs see it.
class EffectPanelLink : public SettingsHolder {
 public:
  // --- the panel's choices, as the picture routines read them ---
  // The chosen effect (0 for none).
  virtual int ChosenEffect() const = 0;
  virtual void SetChosenEffect(int effect) = 0;
  // The slider of a slot (0..4); setting it runs the panel's change
  // handler as a move of the slider does.
  virtual int SlotPosition(int slot) const = 0;
  virtual void SetSlotPosition(int slot, int position) = 0;
  // The slot's value label shows "MAX".
  virtual bool SlotMaxMarked(int slot) const = 0;
  // The options "Soften edges", "Paper texture" with its strength (the
  // box's row), the custom brush in use and "X 2".
  virtual bool SoftenChosen() const = 0;
  virtual bool TextureChosen() const = 0;
  virtual int TextureStrengthChosen() const = 0;
  virtual bool CustomBrushChosen() const = 0;
  virtual bool DoubleBrushChosen() const = 0;
  // The 200 x 200 preview's picture, and its repaint.
  virtual TBitmap& PreviewPane() = 0;
  virtual void RefreshPreviewPane() = 0;
  // The list's drop-down arrow of a visual style (1..3): its picture, and
  // the one of `style` shown, the others hidden.
  virtual void SetStyleArrow(int style, TBitmap picture) = 0;
  virtual void ShowStyleArrow(int style) = 0;

  // --- the rest ---
  // The effect whose preview or brush stroke renders, 0 when none.
  virtual int RenderingEffectNumber() const = 0;
  virtual void SetRenderingEffectNumber(int effect) = 0;
  // The chosen effect's name as the panel's box shows it.
  virtual std::string ChosenEffectName() const = 0;
  // The fill colour of the frame.
  virtual TColor FrameFill() const = 0;
  // The line colour of the lined frame.
  virtual TColor FrameLine() const = 0;
  virtual void SetFrameColours(TColor fill, TColor line) = 0;
  // The finishing options "Add a frame" and "Add text".
  virtual bool AddFrameChosen() const = 0;
  virtual bool AddTextChosen() const = 0;
  // Requests a fresh preview after `milliseconds` (the debounce).
  virtual void ArmPreview(int milliseconds) = 0;
  // A new source picture: the preview's window back to 100 %, centred on it.
  virtual void CentrePreviewWindow() = 0;
  // The source changed: the preview's window centred on it, at the zoom it
  // has, and its raw square shown.
  virtual void CentrePreviewPan() = 0;
  // The user has collapsed the panel into its thumbnail.
  virtual bool Docked() const = 0;
  // Collapses the panel into its thumbnail again.
  virtual void Collapse() = 0;
  // Puts the panel on top without activating it and forgets the collapse.
  virtual void RaiseUndocked() = 0;
  // Shows the panel, restored from its thumbnail when collapsed.
  virtual void ShowRestored() = 0;
  virtual void ShowPanelWindow() = 0;
  // A new language: each effect's slot captions in it, then the chosen
  // effect's captions, the box's text and the panel's own hints shown anew.
  virtual void SetSlotCaption(int effect, int slot, const std::string& caption) = 0;
  virtual void ShowChosenEffectTexts() = 0;
  // A shown panel is activated anew, so the texts set on activation (the
  // texture label) follow the language.
  virtual void ReactivateIfShown() = 0;
};

// The frames dialog, as the finishing pass sees it.
class FramesDialogLink : public SettingsHolder {
 public:
  // Runs the dialog's activation and close unseen, so that its settings
  // hold the stored frame type.
  virtual void RefreshUnseen() = 0;
  // The chosen frame type (0..5), the margin and the picture numbers.
  virtual int ChosenFrameType() const = 0;
  virtual int FrameMargin() const = 0;
  virtual int RealisticPictureNumber() const = 0;
  virtual int ColouredPictureNumber() const = 0;
  // The picture-frame and triptych routines with the dialog's settings.
  virtual void AddFrame(TBitmap& bmp, int number) = 0;
  virtual void AddColorFrame(TBitmap& bmp, int number) = 0;
  virtual void MakeTriptych(TBitmap& bmp, int margin) = 0;
};

// The text dialog, as the finishing pass and the settings see it.
class TextDialogLink : public SettingsHolder {
 public:
  // The caption drawn on the result as the dialog's OK button draws it
  // (which closes the dialog).
  virtual void AddCaptionToResult() = 0;
  // The pictures were resized under the open dialog: both position bars
  // at 0, their maxima the result's new size.
  virtual void ResetPositions() = 0;
};

// The effect panel, as the script window and the batch drive it: the way a
// user would, through its list, sliders, finishing options and Draw.
class EffectPanelDriver {
 public:
  virtual ~EffectPanelDriver() = default;
  // The panel's window (shown, hidden, placed, made see-through, modal).
  virtual TForm& Window() = 0;
  // The chosen effect, and its list text: the selected row's when that row
  // holds the effect, else the text of the effect's own row.
  virtual int ChosenEffect() const = 0;
  virtual std::string ChosenEffectText() const = 0;
  // The list row of an effect.
  virtual int RowOfEffect(int effect) const = 0;
  // The list's selected row becomes `row` without a click, and with the
  // list click that commits it (headings refused, the stored values
  // loaded on the sliders).
  virtual void HighlightRow(int row) = 0;
  virtual void ClickSelectedRow() = 0;
  // The slider of a slot (0..4): its position while the chosen effect
  // shows it; setting it clamps it to the range and stores the value, as
  // the user's move does.
  virtual std::optional<int> ShownSlider(int slot) const = 0;
  virtual void SetSlider(int slot, int value) = 0;
  // The Draw button.
  virtual void PressDraw() = 0;
  // The finishing options that the script's last pass applies.
  struct Finishing {
    bool Frame = false, Text = false, Texture = false;
  };
  virtual Finishing FinishingOptions() const = 0;
  virtual void SetFinishingOptions(const Finishing& options) = 0;
  // Collapsed into its thumbnail: restored.
  virtual void Expand() = 0;
  virtual bool Collapsed() const = 0;
  // The preview window back at the source's corner, zoom 100.
  virtual void ResetPreviewWindow() = 0;
  // The preview's origin after the source was resized to `width`.
  virtual void PreviewOriginFor(int width) = 0;
};

// The script window, as the effect panel sees it.
class ScriptWindowLink {
 public:
  virtual ~ScriptWindowLink() = default;
  // Shown beside the panel without taking the activation.
  virtual void ShowBesidePanel() = 0;
  // Hidden with the panel when it is shown.
  virtual void CloseWithPanel() = 0;
  // Placed against the panel's left edge (the panel is being moved).
  virtual void DockLeftOf(int panelLeft, int panelTop) = 0;
};
