#pragma once
// Models of the window controls: properties and events with the platform's
// semantics, no drawing of their own. A view (the Qt layer in the program,
// none in tests) mirrors each model and feeds the user's input back into it.
//
// Semantics the forms rely on:
// - Setting a track bar's Position, an edit's Text, a scroll bar's Position
//   or a check box's Checked by code fires the change event (OnChange,
//   OnClick) when the value changes; setting a combo box's or a list box's
//   ItemIndex by code fires nothing.
// - A timer fires only while Enabled, with Interval above 0 and a handler;
//   setting the interval or Enabled to the value it has restarts nothing.
// - An image with AutoSize takes its picture's size.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/color.h"
#include "platform/graphics/geometry.h"
#include "platform/ui/keys.h"

class ControlView;
class TForm;
class TPopupMenu;
class TWinControl;

using TNotifyEvent = std::function<void()>;
using TKeyEvent = std::function<void(TKey& key, TShiftState shift)>;
using TKeyPressEvent = std::function<void(char& key)>;
using TMouseEvent = std::function<void(TMouseButton button, TShiftState shift, int x, int y)>;
using TMouseMoveEvent = std::function<void(TShiftState shift, int x, int y)>;

enum TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };
enum TAlignment { taLeftJustify, taRightJustify, taCenter };

// Screen cursors; slots above 0 hold the program's own cursors.
constexpr int crDefault = 0, crArrow = -2, crCross = -3, crIBeam = -4, crSizeWE = -9, crHSplit = -14, crHourGlass = -11,
              crHandPoint = -21, crSizeAll = -22;

// Window-system colours used as control defaults.
constexpr TColor clBtnFace = 0xF0F0F0;
constexpr TColor clWindow = 0xFFFFFF;
constexpr TColor clWindowText = 0x000000;

class TComponent {
 public:
  explicit TComponent(std::string name = "") : Name(std::move(name)) {}
  virtual ~TComponent() = default;
  TComponent(const TComponent&) = delete;
  TComponent& operator=(const TComponent&) = delete;

  std::string Name;
  int Tag = 0;
};

class TControl : public TComponent {
 public:
  TControl(TWinControl* parent, std::string name);
  ~TControl() override;
  virtual const char* ClassName() const = 0;
  virtual bool IsWinControl() const { return false; }

  TWinControl* Parent() const { return parent_; }
  void SetParent(TWinControl* parent);
  // The form the control sits on (the form itself for a form).
  TForm* ParentForm() const;

  virtual int Left() const { return left_; }
  virtual int Top() const { return top_; }
  virtual int Width() const { return width_; }
  virtual int Height() const { return height_; }
  void SetLeft(int left) { SetBounds(left, Top(), Width(), Height()); }
  void SetTop(int top) { SetBounds(Left(), top, Width(), Height()); }
  void SetWidth(int width) { SetBounds(Left(), Top(), width, Height()); }
  void SetHeight(int height) { SetBounds(Left(), Top(), Width(), height); }
  virtual void SetBounds(int left, int top, int width, int height);
  TRect BoundsRect() const { return Bounds(Left(), Top(), Width(), Height()); }
  virtual int ClientWidth() const { return Width(); }
  virtual int ClientHeight() const { return Height(); }
  // A client point in screen coordinates (forms place their client area).
  TPoint ClientToScreen(TPoint p) const;
  TPoint ScreenToClient(TPoint p) const;

  TAlign Align() const { return align_; }
  void SetAlign(TAlign align);

  bool Visible() const { return visible_; }
  virtual void SetVisible(bool visible);
  void Show() { SetVisible(true); }
  void Hide() { SetVisible(false); }
  // Visible with every parent up to a shown form.
  bool Showing() const;

  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled);

  const std::string& Hint() const { return hint_; }
  void SetHint(const std::string& hint);
  bool ShowHint() const { return showHint_; }
  void SetShowHint(bool show);

  TColor Color() const { return color_; }
  void SetColor(TColor color);
  const TFont& Font() const { return font_; }
  void SetFont(const TFont& font);
  void SetFontColor(TColor color);
  void SetFontSize(int size);
  int Cursor() const { return cursor_; }
  void SetCursor(int cursor);
  TPopupMenu* PopupMenu() const { return popupMenu_; }
  void SetPopupMenu(TPopupMenu* menu) { popupMenu_ = menu; }

  // Stacking among the parent's children.
  void BringToFront();
  void SendToBack();

  // Repaint soon (Invalidate) or before returning (Repaint, Refresh).
  virtual void Invalidate();
  virtual void Repaint();
  void Refresh() { Repaint(); }

  TNotifyEvent OnClick, OnDblClick, OnMouseEnter, OnMouseLeave, OnResize;
  TMouseEvent OnMouseDown, OnMouseUp;
  TMouseMoveEvent OnMouseMove;

  // The user's input as the view reports it (tests call these too).
  virtual void Click();
  void DblClick();
  void MouseDown(TMouseButton button, TShiftState shift, int x, int y);
  void MouseUp(TMouseButton button, TShiftState shift, int x, int y);
  void MouseMove(TShiftState shift, int x, int y);
  void MouseEnter();
  void MouseLeave();

  ControlView* View() const { return view_.get(); }
  // Creates the view (and the children's) when the platform has views and
  // the parent has one; forms get theirs when first shown.
  void EnsureView();
  void DropView();
  // A property that the view mirrors has changed.
  void Changed();

 protected:
  // Size changed: containers lay out their aligned children.
  virtual void Resized();
  virtual void CreateChildViews() {}

  int left_ = 0, top_ = 0, width_ = 0, height_ = 0;
  TWinControl* parent_ = nullptr;
  TAlign align_ = alNone;
  bool visible_ = true;
  TColor color_ = clBtnFace;

 private:
  friend class TWinControl;
  bool enabled_ = true;
  std::string hint_;
  bool showHint_ = false;
  TFont font_;
  int cursor_ = crDefault;
  TPopupMenu* popupMenu_ = nullptr;
  std::unique_ptr<ControlView> view_;
};

class TWinControl : public TControl {
 public:
  TWinControl(TWinControl* parent, std::string name) : TControl(parent, std::move(name)) {}
  ~TWinControl() override;
  bool IsWinControl() const override { return true; }

  const std::vector<TControl*>& Controls() const { return children_; }
  // Lays out the aligned children: top, bottom, left, right, then client.
  void Realign();

  bool Focused() const;
  virtual bool CanFocus() const;
  void SetFocus();
  bool TabStop = false;
  bool DoubleBuffered = false;

  TNotifyEvent OnEnter, OnExit;
  TKeyEvent OnKeyDown, OnKeyUp;
  TKeyPressEvent OnKeyPress;

  // Files dragged from the desktop are taken while AcceptFiles is set; a
  // drop on the control or any child of it reaches OnDropFiles with the
  // local paths, in the order the desktop gave them.
  bool AcceptFiles() const { return acceptFiles_; }
  void SetAcceptFiles(bool accept);
  std::function<void(const std::vector<std::string>& files)> OnDropFiles;
  // The user dropped files (from the view; tests call it too).
  void DropFiles(const std::vector<std::string>& files);

 protected:
  void Resized() override;
  void CreateChildViews() override;

 private:
  friend class TControl;
  std::vector<TControl*> children_;
  bool realigning_ = false;
  bool acceptFiles_ = false;
};

class TLabel : public TControl {
 public:
  TLabel(TWinControl* parent, std::string name);
  const char* ClassName() const override { return "TLabel"; }

  const std::string& Caption() const { return caption_; }
  void SetCaption(const std::string& caption);
  // On by default: the label takes its text's size, keeping its right edge
  // when right-aligned.
  bool AutoSize() const { return autoSize_; }
  void SetAutoSize(bool autoSize);
  TAlignment Alignment() const { return alignment_; }
  void SetAlignment(TAlignment alignment);
  bool Transparent() const { return transparent_; }
  void SetTransparent(bool transparent);
  void FontChanged() { AdjustBounds(); }
  // "&" marks the next letter as the label's key (shown underlined, "&&"
  // for an "&"); off for labels that show data such as names.
  bool ShowAccelChar = true;

 private:
  void AdjustBounds();
  std::string caption_;
  bool autoSize_ = true;
  TAlignment alignment_ = taLeftJustify;
  bool transparent_ = false;
};

enum TModalResult : int {
  mrNone = 0,
  mrOk = 1,
  mrCancel = 2,
  mrAbort = 3,
  mrRetry = 4,
  mrIgnore = 5,
  mrYes = 6,
  mrNo = 7,
  mrClose = 8
};

class TButton : public TWinControl {
 public:
  TButton(TWinControl* parent, std::string name);
  const char* ClassName() const override { return "TButton"; }
  const std::string& Caption() const { return caption_; }
  void SetCaption(const std::string& caption);
  // A click sets the form's ModalResult to this before OnClick runs.
  int ModalResult = mrNone;
  bool Default = false;
  bool Cancel = false;
  void Click() override;

 private:
  std::string caption_;
};

class TSpeedButton : public TControl {
 public:
  TSpeedButton(TWinControl* parent, std::string name);
  const char* ClassName() const override { return "TSpeedButton"; }
  const std::string& Caption() const { return caption_; }
  void SetCaption(const std::string& caption);
  bool Down() const { return down_; }
  void SetDown(bool down);
  bool Flat = false;
  int GroupIndex = 0;
  // Picture drawn on the button.
  TBitmap Glyph;

 private:
  std::string caption_;
  bool down_ = false;
};

// A captioned control with a checked state (check boxes, radio buttons).
class TButtonControl : public TWinControl {
 public:
  TButtonControl(TWinControl* parent, std::string name);
  const std::string& Caption() const { return caption_; }
  void SetCaption(const std::string& caption);
  bool Checked() const { return checked_; }

 protected:
  // Stores the state; true when it changed.
  bool StoreChecked(bool checked);

 private:
  std::string caption_;
  bool checked_ = false;
};

class TCheckBox : public TButtonControl {
 public:
  TCheckBox(TWinControl* parent, std::string name);
  const char* ClassName() const override { return "TCheckBox"; }
  // Fires OnClick when the state changes, also when set by code.
  void SetChecked(bool checked);
  // The user's click toggles the box.
  void Click() override;
};

class TRadioButton : public TButtonControl {
 public:
  TRadioButton(TWinControl* parent, std::string name);
  const char* ClassName() const override { return "TRadioButton"; }
  // Checking clears the sibling radio buttons and fires OnClick.
  void SetChecked(bool checked);
  void Click() override;
};

class TEdit : public TWinControl {
 public:
  TEdit(TWinControl* parent, std::string name);
  const char* ClassName() const override { return "TEdit"; }
  const std::string& Text() const { return text_; }
  // Fires OnChange when the text changes, also when set by code.
  void SetText(const std::string& text);
  int MaxLength = 0;
  bool NumbersOnly = false;
  bool ReadOnly = false;
  bool BorderVisible = true;
  TNotifyEvent OnChange;
  // A typed character: OnKeyPress may swallow it (set it to 0); digits only
  // when NumbersOnly; otherwise it is appended, or it replaces the whole
  // text while that is selected.
  void KeyPress(char key);
  // Selects the whole text, so that what the user types next replaces it;
  // any change of the text ends the selection.
  void SelectAll();
  bool AllSelected() const { return allSelected_; }
  // Counts the SelectAll calls, for the view to apply each one once.
  int SelectAllRequests() const { return selectAllRequests_; }

 private:
  std::string text_;
  bool allSelected_ = false;
  int selectAllRequests_ = 0;
};

// Lines of text in a box; a read-only one shows a message.
class TMemo : public TWinControl {
 public:
  TMemo(TWinControl* parent, std::string name);
  const char* ClassName() const override { return "TMemo"; }
  const std::vector<std::string>& Lines() const { return lines_; }
  void SetLines(std::vector<std::string> lines);
  // Replaces line `index`, adding empty lines up to it first.
  void SetLine(int index, const std::string& text);
  // The lines joined by line breaks; setting it splits at them.
  std::string Text() const;
  void SetText(const std::string& text);
  bool ReadOnly = false;
  bool BorderVisible = true;

 private:
  std::vector<std::string> lines_;
};

// Controls holding a list of texts and a selected row (-1 for none).
// Setting ItemIndex by code fires nothing.
class TItemsControl : public TWinControl {
 public:
  TItemsControl(TWinControl* parent, std::string name);
  const std::vector<std::string>& Items() const { return items_; }
  void SetItems(std::vector<std::string> items);
  void AddItem(const std::string& item);
  int Count() const { return static_cast<int>(items_.size()); }
  int ItemIndex() const { return itemIndex_; }
  void SetItemIndex(int index);

 private:
  std::vector<std::string> items_;
  int itemIndex_ = -1;
};

enum TComboBoxStyle { csDropDown, csDropDownList };

class TComboBox : public TItemsControl {
 public:
  TComboBox(TWinControl* parent, std::string name);
  const char* ClassName() const override { return "TComboBox"; }
  // The selected item's text; with none selected, the box's own text.
  std::string Text() const;
  void SetText(const std::string& text);
  TComboBoxStyle Style = csDropDownList;
  TNotifyEvent OnChange;
  // The user picks an item: OnChange.
  void Select(int index);

 private:
  std::string text_;
};

enum TListBoxStyle { lbStandard, lbOwnerDrawFixed };

class TListBox : public TItemsControl {
 public:
  TListBox(TWinControl* parent, std::string name);
  const char* ClassName() const override { return "TListBox"; }
  int ItemHeight = 16;
  int TopIndex = 0;
  // Owner-drawn lists paint every row through OnDrawItem (rows of
  // ItemHeight from TopIndex down).
  TListBoxStyle Style = lbStandard;
  std::function<void(int index, TCanvas& canvas, const TRect& rect)> OnDrawItem;
  // Paints the rows that show into a surface of the list's size (the view
  // shows it); the rest stays in the list's colour.
  void PaintItems(TBitmap& surface);
  // Row under the client point, -1 when none.
  int ItemAtPos(int x, int y) const;
  // The user clicks a row: it becomes the selection, then OnClick.
  void Select(int index);

  // Lists where several rows can be selected at once.
  bool MultiSelect = false;
  bool Selected(int index) const;
  void SetSelected(int index, bool selected);
  int SelCount() const;
  // Removes a row (its selection with it), and every row.
  void DeleteItem(int index);
  void Clear();
  // The widest row's text in pixels, in the list's font.
  int WidestItem() const;
  // The width the list can scroll to sideways (0: its own width).
  int ScrollWidth = 0;

 private:
  std::vector<bool> selected_;
};

enum TTrackBarOrientation { trHorizontal, trVertical };
enum TTickStyle { tsNone, tsAuto };

class TTrackBar : public TWinControl {
 public:
  TTrackBar(TWinControl* parent, std::string name);
  const char* ClassName() const override { return "TTrackBar"; }
  int Min() const { return min_; }
  int Max() const { return max_; }
  int Position() const { return position_; }
  // Clamped to Min..Max; fires OnChange when it changes, by code too.
  void SetPosition(int position);
  // A narrowed range moves the position into it, firing OnChange.
  void SetMin(int min);
  void SetMax(int max);
  void SetRange(int min, int max);
  // The user moved the thumb (or let it go): the position follows and
  // OnChange fires even when it stayed, as the platform's scroll notices do.
  void Scrolled(int position);
  int Frequency = 1;
  int PageSize = 1;
  TTrackBarOrientation Orientation = trHorizontal;
  TTickStyle TickStyle = tsAuto;
  TNotifyEvent OnChange;

 private:
  void SetParams(int position, int min, int max);
  int min_ = 0, max_ = 10, position_ = 0;
};

class TScrollBar : public TWinControl {
 public:
  TScrollBar(TWinControl* parent, std::string name);
  const char* ClassName() const override { return "TScrollBar"; }
  int Min() const { return min_; }
  int Max() const { return max_; }
  int Position() const { return position_; }
  // Clamped; fires OnChange when it changes, by code too.
  void SetPosition(int position);
  void SetRange(int min, int max);
  TTrackBarOrientation Kind = trHorizontal;
  TNotifyEvent OnChange;

 private:
  int min_ = 0, max_ = 100, position_ = 0;
};

enum TUDBtnType { btNext, btPrev };
enum TUDOrientation { udVertical, udHorizontal };

class TUpDown : public TWinControl {
 public:
  TUpDown(TWinControl* parent, std::string name);
  const char* ClassName() const override { return "TUpDown"; }
  int Min() const { return min_; }
  int Max() const { return max_; }
  int Position() const { return position_; }
  // Clamped; writes the associated edit's text; no OnClick.
  void SetPosition(int position);
  void SetRange(int min, int max);
  int Increment = 1;
  bool Wrap = false;
  // Horizontal spinners step up with their right arrow.
  TUDOrientation Orientation = udVertical;
  TEdit* Associate() const { return associate_; }
  void SetAssociate(TEdit* edit);
  std::function<void(TUDBtnType)> OnClick;
  // The user presses an arrow.
  void ClickButton(TUDBtnType button);

 private:
  int min_ = 0, max_ = 100, position_ = 0;
  TEdit* associate_ = nullptr;
};

class TProgressBar : public TWinControl {
 public:
  TProgressBar(TWinControl* parent, std::string name);
  const char* ClassName() const override { return "TProgressBar"; }
  int Min() const { return min_; }
  int Max() const { return max_; }
  int Position() const { return position_; }
  // Kept within Min..Max.
  void SetPosition(int position);
  void SetMin(int min);
  void SetMax(int max);
  bool Smooth = false;

 private:
  int min_ = 0, max_ = 100, position_ = 0;
};

class TImage : public TControl {
 public:
  TImage(TWinControl* parent, std::string name);
  const char* ClassName() const override { return "TImage"; }
  // With AutoSize the control measures its picture (when it has one).
  int Width() const override;
  int Height() const override;
  void SetBounds(int left, int top, int width, int height) override;

  TBitmap& Picture() { return picture_; }
  const TBitmap& Picture() const { return picture_; }
  // Replaces the picture (deep copy) and repaints.
  void SetPicture(const TBitmap& picture);
  void SetPicture(TBitmap&& picture);
  // Tells the control its picture was drawn on or resized.
  void PictureChanged();
  TCanvas& Canvas() { return picture_.Canvas(); }

  bool Stretch() const { return stretch_; }
  void SetStretch(bool stretch);
  bool AutoSize() const { return autoSize_; }
  // Turning it off keeps the size the picture gave.
  void SetAutoSize(bool autoSize);
  bool Center() const { return center_; }
  void SetCenter(bool center);
  bool Proportional = false;
  bool Transparent = false;

 private:
  TBitmap picture_;
  bool stretch_ = false;
  bool autoSize_ = false;
  bool center_ = false;
};

enum TShapeType { stRectangle, stSquare, stRoundRect, stEllipse, stCircle };

// A plain figure: the pen's outline around the brush's fill.
class TShape : public TControl {
 public:
  TShape(TWinControl* parent, std::string name);
  const char* ClassName() const override { return "TShape"; }
  TShapeType Shape() const { return shape_; }
  void SetShape(TShapeType shape);
  const TBrush& Brush() const { return brush_; }
  void SetBrushColor(TColor color);
  void SetBrushStyle(TBrushStyle style);
  const TPen& Pen() const { return pen_; }
  void SetPen(const TPen& pen);

 private:
  TShapeType shape_ = stRectangle;
  TBrush brush_;
  TPen pen_;
};

// A surface the program paints in OnPaint. The model keeps what was painted
// (also drawing made outside OnPaint) and the view shows it.
class TPaintBox : public TControl {
 public:
  TPaintBox(TWinControl* parent, std::string name);
  ~TPaintBox() override;
  const char* ClassName() const override { return "TPaintBox"; }
  TCanvas& Canvas();
  const TBitmap& Surface() const { return surface_; }
  TNotifyEvent OnPaint;
  // Invalidate queues a paint for the event loop; Repaint paints at once.
  void Invalidate() override;
  void Repaint() override;
  // Runs OnPaint on a surface of the control's size.
  void Paint();
  bool PaintPending() const { return paintPending_; }
  int PaintCount() const { return paintCount_; }

 private:
  TBitmap surface_;
  bool paintPending_ = false;
  int paintCount_ = 0;
};

enum TBevelCut { bvNone, bvLowered, bvRaised };
enum TBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };

class TPanel : public TWinControl {
 public:
  TPanel(TWinControl* parent, std::string name);
  const char* ClassName() const override { return "TPanel"; }
  const std::string& Caption() const { return caption_; }
  void SetCaption(const std::string& caption);
  TBevelCut BevelOuter = bvRaised;
  TBorderStyle BorderStyle = bsNone;
  // The visual style paints the panel's ground (a white one as a field);
  // off, the panel keeps its own colour, as a banner behind a picture does.
  bool StyleClient = true;
  int ClientWidth() const override;
  int ClientHeight() const override;

 private:
  std::string caption_;
};

// A framed box whose caption stands as its title on the frame.
class TGroupBox : public TPanel {
 public:
  using TPanel::TPanel;
  const char* ClassName() const override { return "TGroupBox"; }
};

class TScrollBox : public TWinControl {
 public:
  TScrollBox(TWinControl* parent, std::string name);
  const char* ClassName() const override { return "TScrollBox"; }
  bool AutoScroll = false;
  TBorderStyle BorderStyle = bsNone;
};

class TTimer : public TComponent {
 public:
  explicit TTimer(std::string name = "");
  ~TTimer() override;
  int Interval() const { return interval_; }
  bool Enabled() const { return enabled_; }
  // A different value restarts the countdown; the same value changes nothing.
  void SetInterval(int interval);
  void SetEnabled(bool enabled);
  void SetOnTimer(TNotifyEvent handler);
  const TNotifyEvent& OnTimer() const { return onTimer_; }
  // Enabled, interval above 0 and a handler.
  bool Active() const { return enabled_ && interval_ > 0 && onTimer_ != nullptr; }
  int64_t DueTime() const { return due_; }

 private:
  friend class TApplication;
  void Update();
  int interval_ = 1000;
  bool enabled_ = true;
  TNotifyEvent onTimer_;
  int64_t due_ = 0;
  uint64_t order_ = 0;
};
