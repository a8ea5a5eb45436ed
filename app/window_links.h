#pragma once
// What the windows ask of each other. A window reaches another only through
// these, never through its controls, so each can change its controls freely.
#include <string>

#include "platform/graphics/bitmap.h"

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
  // The frame type the frames dialog shows and the finishing pass uses.
  virtual int StoredFrameType() const = 0;
  virtual void StoreFrameType(int type) = 0;
  // The result picture has taken a framed size: the sizes recorded, the
  // zoom at 100 and both panes centred.
  virtual void ResultFramed(int width, int height) = 0;
};

// The effect panel, as the main window and the dialogs see it.
class EffectPanelLink {
 public:
  virtual ~EffectPanelLink() = default;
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
  // effect's captions and the box's text shown anew.
  virtual void SetSlotCaption(int effect, int slot, const std::string& caption) = 0;
  virtual void ShowChosenEffectTexts() = 0;
  // A shown panel is activated anew, so the texts set on activation (the
  // texture label) follow the language.
  virtual void ReactivateIfShown() = 0;
};

// The frames dialog, as the finishing pass sees it.
class FramesDialogLink {
 public:
  virtual ~FramesDialogLink() = default;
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
