/*
 * Keeps the state of the window controls and passes changes between program code, the optional
 * view and the event handlers. A typical setter drops an unchanged value, stores a new one and
 * calls Changed, which syncs the view or creates it once the parent has one; user input comes in
 * through methods such as Click, KeyPress and Scrolled. Parents hold plain pointers to their
 * children, in an order that serves for both stacking and layout, and the destructors on both
 * sides undo the link. A new size travels from SetBounds through Resized to Realign, which places
 * the aligned children. Timers and queued paints are handed to the Application object when there
 * is one.
 */
#include "platform/ui/controls.h"

#include <algorithm>

#include "platform/core/errors.h"
#include "platform/ui/forms.h"
#include "platform/ui/view.h"

// ---------------------------------------------------------------- TControl

TControl::TControl(TWinControl* parent, std::string name) : TComponent(std::move(name)) {
  // Joining at the end of children_ puts a new control in front of its siblings. No view is made
  // here, since the derived class is not built yet; EnsureView or a later Changed does it.
  if (parent) {
    parent_ = parent;
    parent->children_.push_back(this);
  }
}

// The view goes first, while the control it mirrors still has its fields. Leaving the parent's
// list then keeps Realign and the other loops over children_ from meeting a dead pointer.
TControl::~TControl() {
  view_.reset();
  if (parent_) {
    auto& siblings = parent_->children_;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
  }
}

void TControl::SetParent(TWinControl* parent) {
  if (parent == parent_) return;
  // The old view was made under the old parent, so it is dropped and, if the new parent has a
  // view, built again there. Both parents lay out again when the control is aligned: one to close
  // the gap, the other to make room.
  view_.reset();
  if (parent_) {
    auto& siblings = parent_->children_;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    if (align_ != alNone) parent_->Realign();
  }
  parent_ = parent;
  if (parent_) {
    parent_->children_.push_back(this);
    if (parent_->View()) EnsureView();
    if (align_ != alNone) parent_->Realign();
  }
}

// Climbs to the topmost ancestor. The result is null when that is not a form, as for a control
// built without a parent, so callers test it.
TForm* TControl::ParentForm() const {
  const TControl* c = this;
  while (c->parent_) c = c->parent_;
  return dynamic_cast<TForm*>(const_cast<TControl*>(c));
}

// Negative sizes become 0. The early return for equal bounds also ends the recursion when a layout
// settles on the place a control already has.
void TControl::SetBounds(int left, int top, int width, int height) {
  width = std::max(width, 0);
  height = std::max(height, 0);
  if (left == left_ && top == top_ && width == width_ && height == height_) return;
  const bool resized = width != width_ || height != height_;
  left_ = left;
  top_ = top;
  width_ = width;
  height_ = height;
  // An aligned control cannot keep whatever bounds it was given: the parent lays out again and may
  // correct them through a nested SetBounds. While the parent is itself inside Realign, the flag
  // keeps this call from asking for another layout.
  if (align_ != alNone && parent_ && !parent_->realigning_) parent_->Realign();
  Changed();
  if (resized) Resized();
}

void TControl::Resized() { GuardedCall(OnResize); }

// Adds up the offsets of each ancestor. A form adds its frame too: half of FrameWidth is one side
// border, the bottom border is taken to be as thick, and the rest of FrameHeight lies above the
// client area. With a form at (100, 50), FrameWidth 16 and FrameHeight 39, the client area starts
// at (108, 81); the origin of a label at (10, 20) in it is then (118, 101).
TPoint TControl::ClientToScreen(TPoint p) const {
  TPoint origin{0, 0};
  const TControl* c = this;
  while (c) {
    if (const auto* form = dynamic_cast<const TForm*>(c)) {
      const int frameX = form->FrameWidth() / 2;
      origin.X += form->Left() + frameX;
      origin.Y += form->Top() + form->FrameHeight() - frameX;
    } else {
      origin.X += c->Left();
      origin.Y += c->Top();
    }
    c = c->parent_;
  }
  return TPoint{p.X + origin.X, p.Y + origin.Y};
}

// The mapping is a pure shift, so subtracting the screen position of the client origin inverts it.
TPoint TControl::ScreenToClient(TPoint p) const {
  const TPoint origin = ClientToScreen(TPoint{0, 0});
  return TPoint{p.X - origin.X, p.Y - origin.Y};
}

void TControl::SetAlign(TAlign align) {
  if (align == align_) return;
  align_ = align;
  // Needed for alNone as well: the siblings take over the room this control gives up.
  if (parent_) parent_->Realign();
  Changed();
}

void TControl::SetVisible(bool visible) {
  if (visible == visible_) return;
  visible_ = visible;
  // A control can reach this point without a view, for instance a form shown for the first time.
  // The layout follows because Realign skips hidden children, so showing or hiding one moves the
  // others.
  if (visible && !view_) EnsureView();
  if (align_ != alNone && parent_) parent_->Realign();
  Changed();
}

// One hidden ancestor is enough for false, and so is a topmost control that is not a form.
bool TControl::Showing() const {
  if (!visible_) return false;
  if (!parent_) return dynamic_cast<const TForm*>(this) != nullptr;
  return parent_->Showing();
}

void TControl::SetEnabled(bool enabled) {
  if (enabled == enabled_) return;
  enabled_ = enabled;
  Changed();
}

void TControl::SetHint(const std::string& hint) {
  if (hint == hint_) return;
  hint_ = hint;
  Changed();
}

void TControl::SetShowHint(bool show) {
  if (show == showHint_) return;
  showHint_ = show;
  Changed();
}

void TControl::SetColor(TColor color) {
  if (color == color_) return;
  color_ = color;
  Changed();
}

void TControl::SetFont(const TFont& font) {
  font_ = font;
  // A label's automatic size depends on its font, so it is measured again before the view syncs.
  // SetFontColor skips this, as a colour does not change the extent.
  if (auto* label = dynamic_cast<TLabel*>(this)) label->FontChanged();
  Changed();
}

void TControl::SetFontColor(TColor color) {
  if (color == font_.Color) return;
  font_.Color = color;
  Changed();
}

void TControl::SetFontSize(int size) {
  TFont f = font_;
  f.Size = size;
  // Height is cleared so that an earlier explicit height is not left standing beside the new size.
  f.Height = 0;
  SetFont(f);
}

void TControl::SetCursor(int cursor) {
  if (cursor == cursor_) return;
  cursor_ = cursor;
  Changed();
}

// The last entry of children_ is the front one. The same order decides which of two siblings with
// equal alignment Realign places first, so restacking also affects later layouts.
void TControl::BringToFront() {
  if (!parent_) {
    Changed();
    return;
  }
  auto& siblings = parent_->children_;
  siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
  siblings.push_back(this);
  Changed();
}

void TControl::SendToBack() {
  if (!parent_) return;
  auto& siblings = parent_->children_;
  siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
  // The first entry of children_ is the one furthest back.
  siblings.insert(siblings.begin(), this);
  Changed();
}

void TControl::Invalidate() {
  if (view_) view_->Invalidate();
}

void TControl::Repaint() {
  if (view_) view_->Repaint();
}

void TControl::Click() {
  if (OnClick) OnClick();
}

void TControl::DblClick() {
  if (OnDblClick) OnDblClick();
}

void TControl::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  if (OnMouseDown) OnMouseDown(button, shift, x, y);
}

void TControl::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  if (OnMouseUp) OnMouseUp(button, shift, x, y);
}

void TControl::MouseMove(TShiftState shift, int x, int y) {
  if (OnMouseMove) OnMouseMove(shift, x, y);
}

void TControl::MouseEnter() {
  if (OnMouseEnter) OnMouseEnter();
}

void TControl::MouseLeave() {
  if (OnMouseLeave) OnMouseLeave();
}

// Builds views from the top down: a child waits until its parent has one, and without a parent
// only a form gets one. With no application or no view factory it does nothing and the model works
// alone. The children are visited even if this view already exists, so that those added since get
// theirs.
void TControl::EnsureView() {
  if (!HasApplication() || !Application().Views()) return;
  if (!view_) {
    if (parent_ && !parent_->view_) return;
    if (!parent_ && !dynamic_cast<TForm*>(this)) return;
    view_ = Application().Views()->CreateView(*this);
  }
  CreateChildViews();
}

void TControl::DropView() { view_.reset(); }

// A control added to a parent that already has a view gets its own at its first change. Otherwise
// a change made without a view is just stored in the model.
void TControl::Changed() {
  if (!view_) {
    if (parent_ && parent_->view_) EnsureView();
    return;
  }
  view_->Sync();
}

// ------------------------------------------------------------- TWinControl

TWinControl::~TWinControl() {
  // Children are not owned. Clearing parent_ keeps a child that lives longer from reaching into
  // this destroyed list in its own destructor.
  for (TControl* child : children_) child->parent_ = nullptr;
}

void TWinControl::Resized() {
  // The layout comes before OnResize, so a handler already finds the aligned children in their new
  // places.
  Realign();
  TControl::Resized();
}

void TWinControl::CreateChildViews() {
  // The loop runs over a copy, so it stays valid if creating a view changes children_.
  const std::vector<TControl*> children = children_;
  for (TControl* child : children) child->EnsureView();
}

// Each pass cuts its strip off the remaining rectangle r, so alignment comes before child order.
// In a 200x100 client area, a top child 20 high gets (0, 0, 200, 20), a bottom one 10 high starts
// at y 90, a left one 50 wide gets the 70 rows between them, and the alClient child is left with
// 150x70 at (50, 20). The realigning_ flag stops the SetBounds calls made here from starting the
// layout anew.
void TWinControl::Realign() {
  if (realigning_) return;
  realigning_ = true;
  TRect r{0, 0, ClientWidth(), ClientHeight()};
  for (TAlign pass : {alTop, alBottom, alLeft, alRight, alClient}) {
    for (TControl* c : children_) {
      if (!c->visible_ || c->align_ != pass) continue;
      switch (pass) {
        case alTop:
          c->SetBounds(r.Left, r.Top, r.Width(), c->Height());
          // The height is read back after SetBounds, because a control may settle on another size:
          // an auto-sized TImage keeps its picture's. The strip taken from r must match what the
          // control really covers.
          r.Top += c->Height();
          break;
        case alBottom:
          c->SetBounds(r.Left, r.Bottom - c->Height(), r.Width(), c->Height());
          r.Bottom -= c->Height();
          break;
        case alLeft:
          c->SetBounds(r.Left, r.Top, c->Width(), r.Height());
          r.Left += c->Width();
          break;
        case alRight:
          c->SetBounds(r.Right - c->Width(), r.Top, c->Width(), r.Height());
          r.Right -= c->Width();
          break;
        // When the edge children need more room than there is, r has a negative width or height;
        // the client child then shrinks to nothing.
        case alClient: c->SetBounds(r.Left, r.Top, std::max(r.Width(), 0), std::max(r.Height(), 0)); break;
        case alNone: break;
      }
    }
  }
  realigning_ = false;
}

bool TWinControl::Focused() const {
  const TForm* form = ParentForm();
  // Being the form's active control is not enough: the form must be active too.
  return form && form->ActiveControl() == this && form->Active();
}

bool TWinControl::CanFocus() const { return Showing() && Enabled(); }

void TWinControl::SetAcceptFiles(bool accept) {
  if (acceptFiles_ == accept) return;
  acceptFiles_ = accept;
  Changed();
}

void TWinControl::DropFiles(const std::vector<std::string>& files) {
  if (acceptFiles_ && OnDropFiles && !files.empty()) OnDropFiles(files);
}

void TWinControl::SetFocus() {
  TForm* form = ParentForm();
  if (!form) return;
  // The form cannot be its own active control, so focusing a form just activates it. For other
  // controls the choice is made first, so the form comes up with it already set.
  if (form != this) form->SetActiveControl(this);
  form->Activate();
}

// ------------------------------------------------------------------ TLabel

TLabel::TLabel(TWinControl* parent, std::string name) : TControl(parent, std::move(name)) {
  color_ = clBtnFace;
  AdjustBounds();
}

void TLabel::SetCaption(const std::string& caption) {
  if (caption == caption_) return;
  caption_ = caption;
  AdjustBounds();
  Changed();
}

void TLabel::SetAutoSize(bool autoSize) {
  if (autoSize == autoSize_) return;
  autoSize_ = autoSize;
  AdjustBounds();
  Changed();
}

void TLabel::SetAlignment(TAlignment alignment) {
  if (alignment == alignment_) return;
  alignment_ = alignment;
  Changed();
}

void TLabel::SetTransparent(bool transparent) {
  if (transparent == transparent_) return;
  transparent_ = transparent;
  Changed();
}

// Runs after each change of caption, font or AutoSize. An empty caption is measured as one space,
// so the label keeps the height of a line.
void TLabel::AdjustBounds() {
  if (!autoSize_) return;
  TSize extent;
  try {
    // One small bitmap serves all labels, since only its canvas is needed for measuring. If
    // creating it throws, the catch leads to the estimate and the next call tries again.
    static TBitmap measure(1, 1);
    TCanvas& canvas = measure.Canvas();
    canvas.Font = Font();
    extent = canvas.TextExtent(caption_.empty() ? std::string(" ") : caption_);
  } catch (const std::exception&) {
    extent = TSize{};
  }
  if (extent.cx <= 0 || extent.cy <= 0) {
    // No font to measure with: an estimate keeps the layout usable.
    const int h = std::max(Font().PixelHeight(), 1);
    // Half the pixel height per byte of the caption, and a quarter of it added to the height: 10
    // bytes at 12 pixels give 60x15.
    extent = TSize{static_cast<int>(std::max<size_t>(caption_.size(), 1)) * h / 2, h + h / 4};
  }
  int left = left_;
  // Keeps the right edge still: a label at left 100 and 50 wide whose new text needs 30 moves to
  // left 120, so it still ends at 150.
  if (alignment_ == taRightJustify) left = left_ + width_ - extent.cx;
  SetBounds(left, top_, extent.cx, extent.cy);
}

// ----------------------------------------------------------------- buttons

TButton::TButton(TWinControl* parent, std::string name) : TWinControl(parent, std::move(name)) {
  TabStop = true;
  // Defaults are written straight to the fields, here and in the other constructors: SetBounds
  // would end in Changed, which can create a view for a control still being built.
  width_ = 75;
  height_ = 25;
}

void TButton::SetCaption(const std::string& caption) {
  if (caption == caption_) return;
  caption_ = caption;
  Changed();
}

void TButton::Click() {
  // Stored before the handler runs, so OnClick can still replace the result.
  if (TForm* form = ParentForm()) form->SetModalResult(ModalResult);
  TControl::Click();
}

TSpeedButton::TSpeedButton(TWinControl* parent, std::string name) : TControl(parent, std::move(name)) {
  width_ = 23;
  height_ = 22;
}

void TSpeedButton::SetCaption(const std::string& caption) {
  if (caption == caption_) return;
  caption_ = caption;
  Changed();
}

void TSpeedButton::SetDown(bool down) {
  if (down == down_) return;
  down_ = down;
  Changed();
}

TButtonControl::TButtonControl(TWinControl* parent, std::string name) : TWinControl(parent, std::move(name)) {
  TabStop = true;
  width_ = 97;
  height_ = 17;
}

void TButtonControl::SetCaption(const std::string& caption) {
  if (caption == caption_) return;
  caption_ = caption;
  Changed();
}

// Fires no event itself; the return value lets the two SetChecked methods decide whether OnClick
// is due.
bool TButtonControl::StoreChecked(bool checked) {
  if (checked == checked_) return false;
  checked_ = checked;
  Changed();
  return true;
}

TCheckBox::TCheckBox(TWinControl* parent, std::string name) : TButtonControl(parent, std::move(name)) {}

void TCheckBox::SetChecked(bool checked) {
  // The call names TControl::Click on purpose. The virtual Click would land in TCheckBox::Click,
  // which toggles the box again and would never end.
  if (StoreChecked(checked)) TControl::Click();
}

void TCheckBox::Click() { SetChecked(!Checked()); }

TRadioButton::TRadioButton(TWinControl* parent, std::string name) : TButtonControl(parent, std::move(name)) {}

// Radio buttons with the same parent form a group. Clearing a sibling goes through this method
// with false and returns at the first line, so only the newly checked button fires OnClick, and by
// then the others are already clear.
void TRadioButton::SetChecked(bool checked) {
  if (!StoreChecked(checked) || !checked) return;
  if (parent_) {
    for (TControl* c : parent_->Controls())
      if (auto* other = dynamic_cast<TRadioButton*>(c); other && other != this) other->SetChecked(false);
  }
  TControl::Click();
}

void TRadioButton::Click() { SetChecked(true); }

// -------------------------------------------------------------------- TEdit

TEdit::TEdit(TWinControl* parent, std::string name) : TWinControl(parent, std::move(name)) {
  TabStop = true;
  color_ = clWindow;
  width_ = 121;
  height_ = 21;
}

void TEdit::SetText(const std::string& text) {
  std::string t = text;
  // The limit counts bytes, and 0 means none. Cutting comes before the comparison: with MaxLength
  // 3, setting "abcd" over "abc" is no change and fires nothing.
  if (MaxLength > 0 && static_cast<int>(t.size()) > MaxLength) t.resize(MaxLength);
  if (t == text_) return;
  text_ = std::move(t);
  allSelected_ = false;
  Changed();
  GuardedCall(OnChange);
}

TMemo::TMemo(TWinControl* parent, std::string name) : TWinControl(parent, std::move(name)) {
  TabStop = true;
  color_ = clWindow;
  width_ = 185;
  height_ = 89;
}

void TMemo::SetLines(std::vector<std::string> lines) {
  if (lines == lines_) return;
  lines_ = std::move(lines);
  Changed();
}

void TMemo::SetLine(int index, const std::string& text) {
  if (index < 0) return;
  std::vector<std::string> lines = lines_;
  if (index >= static_cast<int>(lines.size())) lines.resize(index + 1);
  lines[index] = text;
  SetLines(std::move(lines));
}

std::string TMemo::Text() const {
  std::string text;
  for (size_t i = 0; i < lines_.size(); ++i) {
    if (i > 0) text += '\n';
    text += lines_[i];
  }
  return text;
}

// Accepts both line endings by dropping a carriage return before the break. The result has at
// least one line: an empty text gives one empty line, and a text ending in a break gives an empty
// last line.
void TMemo::SetText(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (true) {
    const size_t end = text.find('\n', start);
    std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  SetLines(std::move(lines));
}

void TEdit::SelectAll() {
  allSelected_ = true;
  ++selectAllRequests_;
  Changed();
}

void TEdit::KeyPress(char key) {
  // The handler gets the key by reference and runs before the other tests, even for a read-only
  // edit, so it can swap the character as well as drop it.
  if (OnKeyPress) OnKeyPress(key);
  if (key == 0 || ReadOnly) return;
  // What stays in front of the new character: nothing while all is selected. From "12", a
  // backspace gives "1" and then a 3 gives "13"; after SelectAll a 7 gives "7".
  const std::string kept = allSelected_ ? std::string() : text_;
  if (key == '\b') {
    if (allSelected_ || !text_.empty()) SetText(allSelected_ ? kept : text_.substr(0, text_.size() - 1));
    return;
  }
  // The cast matters where char is signed: bytes from 128 up would be negative and be dropped as
  // control codes.
  if (static_cast<unsigned char>(key) < 32) return;
  if (NumbersOnly && (key < '0' || key > '9')) return;
  SetText(kept + key);
}

// -------------------------------------------------------------- lists

TItemsControl::TItemsControl(TWinControl* parent, std::string name) : TWinControl(parent, std::move(name)) {
  TabStop = true;
  color_ = clWindow;
}

void TItemsControl::SetItems(std::vector<std::string> items) {
  items_ = std::move(items);
  // The selection is kept by row number, not by text, so the same row may now hold another item.
  // It is lost only when the new list is too short.
  if (itemIndex_ >= Count()) itemIndex_ = -1;
  Changed();
}

void TItemsControl::AddItem(const std::string& item) {
  items_.push_back(item);
  Changed();
}

void TItemsControl::SetItemIndex(int index) {
  // An index out of range clears the selection instead of being clamped to the nearest row.
  if (index < -1 || index >= Count()) index = -1;
  if (index == itemIndex_) return;
  itemIndex_ = index;
  Changed();
}

TComboBox::TComboBox(TWinControl* parent, std::string name) : TItemsControl(parent, std::move(name)) {
  width_ = 145;
  height_ = 21;
}

std::string TComboBox::Text() const { return ItemIndex() >= 0 ? Items()[ItemIndex()] : text_; }

void TComboBox::SetText(const std::string& text) {
  if (text == text_) return;
  text_ = text;
  Changed();
}

// SetItemIndex is silent, so the event is fired here, even when the user picks the row that was
// already selected.
void TComboBox::Select(int index) {
  SetItemIndex(index);
  if (OnChange) OnChange();
}

TListBox::TListBox(TWinControl* parent, std::string name) : TItemsControl(parent, std::move(name)) {
  width_ = 121;
  height_ = 97;
}

int TListBox::ItemAtPos(int x, int y) const {
  if (x < 0 || y < 0 || x >= Width() || ItemHeight <= 0) return -1;
  // With ItemHeight 16 and TopIndex 3, y 40 lies in the third visible row, so the result is row 5.
  const int row = TopIndex + y / ItemHeight;
  return row < Count() ? row : -1;
}

void TListBox::PaintItems(TBitmap& surface) {
  surface.SetSize(std::max(Width(), 0), std::max(Height(), 0));
  surface.Fill(Color());
  if (!OnDrawItem || ItemHeight <= 0) return;
  TCanvas& canvas = surface.Canvas();
  canvas.Font = Font();
  for (int row = TopIndex; row < Count(); ++row) {
    const int top = (row - TopIndex) * ItemHeight;
    // Stops at the first row that starts below the list; a row cut off by the bottom edge is still
    // drawn.
    if (top >= Height()) break;
    OnDrawItem(row, canvas, Rect(0, top, Width(), top + ItemHeight));
  }
}

void TListBox::Select(int index) {
  SetItemIndex(index);
  if (OnClick) OnClick();
}

// selected_ grows only when SetSelected needs it, so it can be shorter than the list; rows it does
// not reach count as unselected.
bool TListBox::Selected(int index) const {
  return index >= 0 && index < Count() && static_cast<size_t>(index) < selected_.size() && selected_[index];
}

void TListBox::SetSelected(int index, bool selected) {
  if (index < 0 || index >= Count() || Selected(index) == selected) return;
  // Brings the flags to one per row, with new ones unselected, before writing to the wanted one.
  selected_.resize(static_cast<size_t>(Count()), false);
  selected_[static_cast<size_t>(index)] = selected;
  Changed();
}

int TListBox::SelCount() const {
  int n = 0;
  for (int i = 0; i < Count(); ++i) n += Selected(i) ? 1 : 0;
  return n;
}

void TListBox::DeleteItem(int index) {
  if (index < 0 || index >= Count()) return;
  std::vector<std::string> items = Items();
  items.erase(items.begin() + index);
  // The flag goes with its row, or the flags of all later rows would slip by one.
  if (static_cast<size_t>(index) < selected_.size()) selected_.erase(selected_.begin() + index);
  // Must be read before SetItems, which may clear it. With row 4 of five selected, deleting row 1
  // leaves four items, so SetItems resets the index to -1; the saved 4 then becomes 3, the same
  // item's new row.
  const int current = ItemIndex();
  SetItems(std::move(items));
  SetItemIndex(current > index ? current - 1 : current == index ? -1 : current);
}

void TListBox::Clear() {
  selected_.clear();
  SetItems({});
}

int TListBox::WidestItem() const {
  TBitmap scratch(1, 1);
  TCanvas& canvas = scratch.Canvas();
  canvas.Font = Font();
  int widest = 0;
  for (const std::string& item : Items()) widest = std::max(widest, canvas.TextWidth(item));
  return widest;
}

// ---------------------------------------------------------- ranges

TTrackBar::TTrackBar(TWinControl* parent, std::string name) : TWinControl(parent, std::move(name)) {
  TabStop = true;
  width_ = 150;
  height_ = 45;
}

// Position, Min and Max all change through here. The check comes first, so an empty range throws
// with nothing altered. The range is stored before OnChange, so a handler reads matching values; a
// new range that leaves the position alone updates the view without the event.
void TTrackBar::SetParams(int position, int min, int max) {
  if (max < min) throw ERangeError(Name + ": range " + std::to_string(min) + ".." + std::to_string(max) + " is empty");
  position = std::clamp(position, min, max);
  const bool rangeChanged = min != min_ || max != max_;
  min_ = min;
  max_ = max;
  if (position != position_) {
    position_ = position;
    Changed();
    if (OnChange) OnChange();
  } else if (rangeChanged) {
    Changed();
  }
}

void TTrackBar::SetPosition(int position) { SetParams(position, min_, max_); }
void TTrackBar::SetMin(int min) { SetParams(position_, min, max_); }
void TTrackBar::SetMax(int max) { SetParams(position_, min_, max); }
void TTrackBar::Scrolled(int position) {
  position = std::clamp(position, min_, max_);
  if (position != position_) {
    position_ = position;
    Changed();
  }
  if (OnChange) OnChange();
}

void TTrackBar::SetRange(int min, int max) {
  // Widen first, so that no step of the change makes an empty range.
  if (min < min_) SetMin(min);
  // Going from 0..10 to 20..30, setting Min first would ask for 20..10 and throw. Raising Max to
  // 30 first makes the later SetMin(20) valid, and that step moves the position to 20.
  if (max > max_) SetMax(max);
  if (min != min_) SetMin(min);
  if (max != max_) SetMax(max);
}

TScrollBar::TScrollBar(TWinControl* parent, std::string name) : TWinControl(parent, std::move(name)) {
  width_ = 121;
  height_ = 17;
}

void TScrollBar::SetPosition(int position) {
  position = std::clamp(position, min_, max_);
  if (position == position_) return;
  position_ = position;
  Changed();
  if (OnChange) OnChange();
}

void TScrollBar::SetRange(int min, int max) {
  if (max < min) throw ERangeError(Name + ": range " + std::to_string(min) + ".." + std::to_string(max) + " is empty");
  min_ = min;
  max_ = max;
  Changed();
  // The old position may lie outside the new range; this clamps it and fires OnChange only if it
  // had to move.
  SetPosition(position_);
}

TUpDown::TUpDown(TWinControl* parent, std::string name) : TWinControl(parent, std::move(name)) {
  width_ = 17;
  height_ = 21;
}

void TUpDown::SetPosition(int position) {
  position = std::clamp(position, min_, max_);
  const bool changed = position != position_;
  position_ = position;
  // Written even when the position stays, so that anything else typed into the edit is replaced by
  // the number. position_ is stored first, so the edit's OnChange handler already reads the new
  // value.
  if (associate_) associate_->SetText(std::to_string(position_));
  if (changed) Changed();
}

void TUpDown::SetRange(int min, int max) {
  if (max < min) throw ERangeError(Name + ": range " + std::to_string(min) + ".." + std::to_string(max) + " is empty");
  min_ = min;
  max_ = max;
  SetPosition(position_);
  Changed();
}

void TUpDown::SetAssociate(TEdit* edit) {
  // The edit is not owned and must stay alive for as long as it is associated.
  associate_ = edit;
  if (associate_) associate_->SetText(std::to_string(position_));
}

void TUpDown::ClickButton(TUDBtnType button) {
  int p = position_ + (button == btNext ? Increment : -Increment);
  // Wrapping jumps to the opposite end however far the step went past: in 0..100, 98 plus 5 gives
  // 0. Without Wrap, SetPosition clamps 103 to 100. The OnClick below is this class's own event
  // with the button as its argument, not the one from TControl.
  if (Wrap) {
    if (p > max_) p = min_;
    if (p < min_) p = max_;
  }
  SetPosition(p);
  if (OnClick) OnClick(button);
}

TProgressBar::TProgressBar(TWinControl* parent, std::string name) : TWinControl(parent, std::move(name)) {
  width_ = 150;
  height_ = 17;
}

void TProgressBar::SetPosition(int position) {
  // SetMin and SetMax accept any order, so Min can be above Max for a while. std::clamp needs its
  // bounds in order, hence the max; the position then rests on Min.
  position = std::clamp(position, min_, std::max(min_, max_));
  if (position == position_) return;
  position_ = position;
  Changed();
}

void TProgressBar::SetMin(int min) {
  if (min == min_) return;
  min_ = min;
  position_ = std::max(position_, min_);
  Changed();
}

void TProgressBar::SetMax(int max) {
  if (max == max_) return;
  max_ = max;
  position_ = std::min(position_, std::max(min_, max_));
  Changed();
}

// ------------------------------------------------------------------ TImage

TImage::TImage(TWinControl* parent, std::string name) : TControl(parent, std::move(name)) {
  width_ = 105;
  height_ = 105;
}

int TImage::Width() const { return autoSize_ && !picture_.Empty() ? picture_.Width() : width_; }
int TImage::Height() const { return autoSize_ && !picture_.Empty() ? picture_.Height() : height_; }

void TImage::SetBounds(int left, int top, int width, int height) {
  // With AutoSize and a picture, only the position can be chosen; the size asked for is replaced
  // by the picture's.
  if (autoSize_ && !picture_.Empty()) {
    width = picture_.Width();
    height = picture_.Height();
  }
  TControl::SetBounds(left, top, width, height);
}

void TImage::SetPicture(const TBitmap& picture) {
  picture_.Assign(picture);
  PictureChanged();
}

void TImage::SetPicture(TBitmap&& picture) {
  picture_ = std::move(picture);
  PictureChanged();
}

void TImage::PictureChanged() {
  // Width() follows the picture at once, but the stored size does not. This brings it up to date
  // and lets the parent and OnResize learn of it. Invalidate follows because new pixels need a
  // repaint even if no property changed.
  if (autoSize_ && !picture_.Empty()) TControl::SetBounds(left_, top_, picture_.Width(), picture_.Height());
  Changed();
  Invalidate();
}

void TImage::SetStretch(bool stretch) {
  if (stretch == stretch_) return;
  stretch_ = stretch;
  Changed();
  Invalidate();
}

void TImage::SetAutoSize(bool autoSize) {
  if (autoSize == autoSize_) return;
  // autoSize_ still has its old value, so this runs only when AutoSize is being turned off.
  // Width() and Height() go back to the stored fields, which must therefore hold the picture's
  // size.
  if (autoSize_ && !picture_.Empty()) {
    width_ = picture_.Width();
    height_ = picture_.Height();
  }
  autoSize_ = autoSize;
  if (autoSize_ && !picture_.Empty()) TControl::SetBounds(left_, top_, picture_.Width(), picture_.Height());
  Changed();
}

void TImage::SetCenter(bool center) {
  if (center == center_) return;
  center_ = center;
  Changed();
  Invalidate();
}

// --------------------------------------------------------------- TPaintBox

TPaintBox::TPaintBox(TWinControl* parent, std::string name) : TControl(parent, std::move(name)) {
  width_ = 105;
  height_ = 105;
}

TPaintBox::~TPaintBox() {
  // Invalidate may have handed this box to the application for a later paint, so it has to hear
  // that the box is gone.
  if (HasApplication()) Application().PaintBoxDestroyed(*this);
}

TCanvas& TPaintBox::Canvas() {
  // Only a size mismatch resizes the surface. Below, just the view is invalidated: the box's own
  // Invalidate would queue another OnPaint, and a handler that draws through Canvas would keep
  // itself running for good.
  if (surface_.Width() != Width() || surface_.Height() != Height()) surface_.SetSize(Width(), Height());
  // Drawing made outside a paint shows at the next chance, as on screen.
  if (View()) View()->Invalidate();
  return surface_.Canvas();
}

void TPaintBox::Invalidate() {
  // However often this is called before the event loop paints, only one paint is queued.
  if (!paintPending_) {
    paintPending_ = true;
    if (HasApplication()) Application().SchedulePaint(*this);
  }
  if (View()) View()->Invalidate();
}

void TPaintBox::Repaint() {
  // The model's surface is painted first, so that the view shows the new content.
  Paint();
  if (View()) View()->Repaint();
}

void TPaintBox::Paint() {
  // Cleared before the handler, so an Invalidate made inside OnPaint queues a new paint instead of
  // being lost.
  paintPending_ = false;
  if (surface_.Width() != Width() || surface_.Height() != Height()) surface_.SetSize(Width(), Height());
  ++paintCount_;
  GuardedCall(OnPaint);
}

// --------------------------------------------------------------- containers

TShape::TShape(TWinControl* parent, std::string name) : TControl(parent, std::move(name)) {
  width_ = 65;
  height_ = 65;
}

void TShape::SetShape(TShapeType shape) {
  if (shape == shape_) return;
  shape_ = shape;
  Changed();
  Invalidate();
}

void TShape::SetBrushColor(TColor color) {
  if (color == brush_.Color) return;
  brush_.Color = color;
  Changed();
  Invalidate();
}

void TShape::SetBrushStyle(TBrushStyle style) {
  if (style == brush_.Style) return;
  brush_.Style = style;
  Changed();
  Invalidate();
}

void TShape::SetPen(const TPen& pen) {
  pen_ = pen;
  Changed();
  Invalidate();
}

TPanel::TPanel(TWinControl* parent, std::string name) : TWinControl(parent, std::move(name)) {
  width_ = 185;
  height_ = 41;
}

void TPanel::SetCaption(const std::string& caption) {
  if (caption == caption_) return;
  caption_ = caption;
  Changed();
}

// A single border takes one pixel on each side, so a panel 185 wide offers 183 to Realign.
int TPanel::ClientWidth() const { return std::max(Width() - (BorderStyle == bsSingle ? 2 : 0), 0); }
int TPanel::ClientHeight() const { return std::max(Height() - (BorderStyle == bsSingle ? 2 : 0), 0); }

TScrollBox::TScrollBox(TWinControl* parent, std::string name) : TWinControl(parent, std::move(name)) {
  width_ = 185;
  height_ = 41;
}

// ------------------------------------------------------------------ TTimer

TTimer::TTimer(std::string name) : TComponent(std::move(name)) {}

TTimer::~TTimer() {
  // The application is told so that it does not fire a timer that no longer exists.
  if (HasApplication()) Application().TimerDestroyed(*this);
}

void TTimer::SetInterval(int interval) {
  if (interval == interval_) return;
  interval_ = interval;
  Update();
}

void TTimer::SetEnabled(bool enabled) {
  if (enabled == enabled_) return;
  enabled_ = enabled;
  Update();
}

void TTimer::SetOnTimer(TNotifyEvent handler) {
  // Handlers cannot be compared, so each call counts as a change. Setting or clearing one can
  // switch Active, which the application has to know.
  onTimer_ = std::move(handler);
  Update();
}

void TTimer::Update() {
  // Before there is an application the settings are simply stored.
  if (HasApplication()) Application().TimerChanged(*this);
}
