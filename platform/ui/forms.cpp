/*
 * Forms keep their state in plain fields and report a change through Changed(), while the
 * application owns the event loop and the record of which form is active. Forms enter themselves
 * in the current application when built and leave it when destroyed, and showing, hiding and
 * activating pass through it. The loop does one piece of work per turn, in the order posted
 * handler, pump event, paint, due timer, and turns to the idle handler when none is left, then
 * waits. Handlers sent through Dispatch have their exceptions shown as an error box, except
 * LoopStalled, which travels on to whoever started the loop.
 */
#include "platform/ui/forms.h"

#include <algorithm>
#include <new>

#include "platform/core/errors.h"
#include "platform/ui/messages.h"

namespace {

// Points to the application constructed last. Its constructor saves the pointer it replaces in
// previous_ and its destructor puts that back, so nested applications must be destroyed in reverse
// order of construction.
TApplication* g_current = nullptr;

}  // namespace

// Without an application there is no guard, and an exception from the handler reaches the caller.
// An empty handler is ignored.
void GuardedCall(const std::function<void()>& handler) {
  if (!handler) return;
  if (HasApplication())
    Application().Dispatch(handler);
  else
    handler();
}

// Returns a reference, so it has no way to report absence except by throwing. Code that may run
// without an application asks HasApplication() first.
TApplication& Application() {
  if (!g_current) throw Exception("Application: no application is running");
  return *g_current;
}

bool HasApplication() { return g_current != nullptr; }

TScreen& Screen() { return Application().Screen(); }

// -------------------------------------------------------------------- TForm

TForm::TForm(std::string name) : TWinControl(nullptr, std::move(name)) {
  visible_ = false;
  color_ = clBtnFace;
  // The default client area is 320 by 240. The initial bsSizeable border adds 16 and 39, so a new
  // form measures 336 by 279 outside.
  width_ = 320 + FrameWidth();
  height_ = 240 + FrameHeight();
  if (HasApplication()) Application().FormCreated(*this);
}

TForm::~TForm() {
  DropView();
  // Takes this form's pointer out of the screen's lists. Left there, SyncAllForms and FormHidden
  // would call into a destroyed form.
  if (HasApplication()) Application().FormDestroyed(*this);
}

void TForm::SetCaption(const std::string& caption) {
  if (caption == caption_) return;
  caption_ = caption;
  Changed();
}

void TForm::SetBiDiMode(TBiDiMode mode) {
  if (mode == biDiMode_) return;
  biDiMode_ = mode;
  Changed();
}

void TForm::RegisterComponents(std::initializer_list<TComponent*> components) {
  // Just the pointers are stored, so a registered component has to stay alive for as long as the
  // form may be searched.
  components_.insert(components_.end(), components.begin(), components.end());
}

namespace {

// Depth-first: a child is tested before its own children, and its whole subtree before the next
// sibling. With duplicate names the first one met in that order wins.
TControl* FindControl(const TWinControl& parent, const std::string& name) {
  for (TControl* child : parent.Controls()) {
    if (child->Name == name) return child;
    if (child->IsWinControl())
      if (TControl* found = FindControl(static_cast<const TWinControl&>(*child), name)) return found;
  }
  return nullptr;
}

}  // namespace

TComponent* TForm::FindComponent(const std::string& name) {
  // An empty name would otherwise match the first component that was left unnamed.
  if (name.empty()) return nullptr;
  if (TControl* control = FindControl(*this, name)) return control;
  for (TAction* action : Actions)
    if (action->Name == name) return action;
  for (TComponent* component : components_)
    if (component->Name == name) return component;
  return nullptr;
}

int TForm::FrameWidthOf(TBorderStyle style) {
  switch (style) {
    case bsNone: return 0;
    default: return 16;
  }
}

// A client height of 240 becomes 240 outside for bsNone, 271 for the two tool window styles and
// 279 for the other styles.
int TForm::FrameHeightOf(TBorderStyle style) {
  switch (style) {
    case bsNone: return 0;
    case bsToolWindow:
    case bsSizeToolWin: return 31;
    default: return 39;
  }
}

// An outer width smaller than the frame gives 0 instead of a negative size: 10 outside with a
// frame of 16 is 0, not -6.
int TForm::ClientWidth() const { return std::max(Width() - FrameWidth(), 0); }
int TForm::ClientHeight() const { return std::max(Height() - FrameHeight(), 0); }
void TForm::SetClientWidth(int width) { SetWidth(width + FrameWidth()); }
void TForm::SetClientHeight(int height) { SetHeight(height + FrameHeight()); }

void TForm::SetBorderStyle(TBorderStyle style) {
  if (style == borderStyle_) return;
  // The client area keeps its size; the frame changes around it.
  const int cw = ClientWidth(), ch = ClientHeight();
  // The client size had to be read before this assignment, because the frame functions depend on
  // borderStyle_. Going from bsSizeable to bsNone, 336 by 279 outside becomes 320 by 240.
  borderStyle_ = style;
  width_ = cw + FrameWidth();
  height_ = ch + FrameHeight();
  Changed();
}

bool TForm::SizedByWindowSystem() const {
  return windowState_ == wsMaximized || borderStyle_ == bsSizeable || borderStyle_ == bsSizeToolWin;
}

void TForm::SetFormStyle(TFormStyle style) {
  if (style == formStyle_) return;
  formStyle_ = style;
  Changed();
}

// formStyle_ itself is untouched while top-most windows are lowered, so the form is on top again
// as soon as the application's count is back at zero.
bool TForm::EffectiveStayOnTop() const {
  return formStyle_ == fsStayOnTop && !(HasApplication() && Application().TopMostsNormalized());
}

void TForm::SetAlphaBlend(bool on) {
  if (on == alphaBlend_) return;
  alphaBlend_ = on;
  Changed();
}

void TForm::SetAlphaBlendValue(int alpha) {
  // Clamping comes before the comparison, so asking for 300 when the value is already 255 counts
  // as no change.
  alpha = std::clamp(alpha, 0, 255);
  if (alpha == alphaValue_) return;
  alphaValue_ = alpha;
  Changed();
}

void TForm::PlaceInsideScreen(int left, int top) {
  const TRect area = HasApplication() ? Application().Screen().WorkArea : TRect{0, 0, 1920, 1040};
  // The far edge is handled first and the near edge last, so a form too large for the area keeps
  // its top-left corner in view. In an area from 0 to 1920, a 400 wide form asked to go to 1800
  // lands at 1520; a 2000 wide one would get -80 and is put at 0.
  left = std::max(std::min(left, area.Right - Width()), area.Left);
  top = std::max(std::min(top, area.Bottom - Height()), area.Top);
  SetBounds(left, top, Width(), Height());
}

void TForm::SetWindowState(TWindowState state) {
  if (state == windowState_) return;
  const TWindowState old = windowState_;
  windowState_ = state;
  if (state == wsMaximized) {
    // The normal placement must be saved before SetBounds overwrites it with the work area; the
    // way back to wsNormal reads it.
    restoreBounds_ = BoundsRect();
    const TRect area = HasApplication() ? Application().Screen().WorkArea : TRect{0, 0, 1920, 1040};
    // Naming TControl's version turns off virtual dispatch, so an override of SetBounds in a
    // derived class does not run for a change of state.
    TControl::SetBounds(area.Left, area.Top, area.Width(), area.Height());
  } else if (old == wsMaximized && state == wsNormal) {
    TControl::SetBounds(restoreBounds_.Left, restoreBounds_.Top, restoreBounds_.Width(), restoreBounds_.Height());
  }
  Changed();
}

void TForm::SetMenu(TMainMenu* menu) {
  if (menu == menu_) return;
  menu_ = menu;
  Changed();
}

void TForm::SetVisible(bool visible) {
  if (visible)
    ShowInternal(true);
  else {
    if (!visible_) return;
    // Cleared before OnHide runs, so a handler that hides the form again returns at the check
    // above. FormHidden comes last and looks for another visible form to activate.
    visible_ = false;
    if (OnHide) OnHide();
    Changed();
    if (HasApplication()) Application().FormHidden(*this);
  }
}

void TForm::ShowNoActivate() { ShowInternal(false); }

void TForm::ShowInternal(bool activate) {
  if (!visible_) {
    // Set before OnShow, so a handler that shows the form again takes the other branch and does
    // not fire OnShow a second time.
    visible_ = true;
    EnsureView();
    if (OnShow) OnShow();
    Changed();
  } else {
    Changed();
  }
  if (activate) Activate();
}

// Blocks in a nested loop whose end condition also does the closing: once a result is set, it asks
// OnCloseQuery and OnClose, and a refusal puts the result back to mrNone so that the loop goes on.
int TForm::ShowModal() {
  if (visible_ || modal_) throw Exception(Name + ": cannot make a visible window modal");
  TForm* previous = HasApplication() ? Application().Screen().ActiveForm() : nullptr;
  modal_ = true;
  modalResult_ = mrNone;
  ShowInternal(true);
  Application().RunLoop([this] {
    // Termination ends the modal loop without asking the close handlers, so they cannot hold up
    // the end of the application.
    if (Application().Terminated()) {
      modalResult_ = mrCancel;
      return true;
    }
    if (modalResult_ == mrNone) return false;
    // The close: a refused query or caNone keeps the window open.
    try {
      // Starts as a refusal. Only a granted query raises it to caHide, which OnClose may still
      // change.
      TCloseAction action = caNone;
      if (CloseQuery()) {
        action = caHide;
        if (OnClose) OnClose(action);
      }
      if (action == caNone) modalResult_ = mrNone;
    } catch (const LoopStalled&) {
      throw;
    } catch (const std::exception& e) {
      // An error while closing counts as a refusal: the window stays open and the error is handled
      // here.
      modalResult_ = mrNone;
      Application().HandleException(e);
    }
    return modalResult_ != mrNone;
  });
  // Copied before hiding, because OnHide runs inside SetVisible and could change the result.
  const int result = modalResult_;
  SetVisible(false);
  modal_ = false;
  Changed();
  if (previous && previous != this && previous->Visible()) previous->Activate();
  return result;
}

bool TForm::CloseQuery() {
  bool canClose = true;
  if (OnCloseQuery) OnCloseQuery(canClose);
  return canClose;
}

void TForm::Close() {
  // Setting the result is enough, since the loop in ShowModal then asks the close handlers. Asking
  // here too would ask them twice.
  if (modal_) {
    modalResult_ = mrCancel;
    return;
  }
  if (!CloseQuery()) return;
  TCloseAction action = caHide;
  if (OnClose) OnClose(action);
  if (action == caNone) return;
  // Closing the main form only raises the terminate flag, which the running loops test; the form
  // is not hidden here.
  if (HasApplication() && Application().MainForm() == this) {
    Application().Terminate();
    return;
  }
  if (action == caMinimize)
    SetWindowState(wsMinimized);
  else
    SetVisible(false);
}

void TForm::CloseMessage() { Close(); }

bool TForm::Active() const { return HasApplication() && Application().Screen().ActiveForm() == this; }

void TForm::SetFocusForm() {
  if (!visible_) ShowInternal(false);
  Activate();
}

void TForm::Activate() {
  if (HasApplication()) Application().FormActivated(this);
}

void TForm::SetActiveControl(TWinControl* control) {
  if (control == activeControl_) return;
  TWinControl* old = activeControl_;
  // Changed before the handlers run, so both OnExit and OnEnter already see the new control as
  // active. Each is guarded separately: under an application, an error in OnExit does not keep
  // OnEnter from running.
  activeControl_ = control;
  if (old && old->OnExit) GuardedCall(old->OnExit);
  if (control && control->OnEnter) GuardedCall(control->OnEnter);
  if (old) old->Changed();
  if (control) control->Changed();
}

// The menu is searched before the actions, and the first match ends the search, so one key press
// runs at most one command.
bool TForm::IsShortCut(TKey key, TShiftState shift) {
  const TShortCut sc = ShortCut(key, shift);
  if (menu_) {
    if (TMenuItem* item = menu_->Items.FindShortCut(sc)) {
      item->Click();
      return true;
    }
  }
  for (TAction* action : Actions) {
    // A hidden or disabled action is passed over, which lets a later action with the same shortcut
    // answer.
    if (action->ShortCut == sc && action->Visible && action->Enabled) {
      action->Execute();
      return true;
    }
  }
  return false;
}

void TForm::FocusLost() {
  if (OnFocusLost) GuardedCall(OnFocusLost);
}

bool TForm::KeyDown(TKey key, TShiftState shift) {
  if (IsShortCut(key, shift)) return true;
  if (KeyPreview && OnKeyDown) {
    OnKeyDown(key, shift);
    // A handler consumes the key by setting it to 0; the later stages then do not see it.
    if (key == 0) return true;
  }
  // The form can be its own active control. The check against this keeps its handler from being
  // called twice for one key when KeyPreview is on.
  if (activeControl_ && activeControl_ != this && activeControl_->OnKeyDown) {
    activeControl_->OnKeyDown(key, shift);
    if (key == 0) return true;
  }
  return false;
}

// Follows the same path as KeyDown but without shortcuts, which run when the key goes down.
bool TForm::KeyUp(TKey key, TShiftState shift) {
  if (KeyPreview && OnKeyUp) {
    OnKeyUp(key, shift);
    if (key == 0) return true;
  }
  if (activeControl_ && activeControl_ != this && activeControl_->OnKeyUp) {
    activeControl_->OnKeyUp(key, shift);
    if (key == 0) return true;
  }
  return false;
}

bool TForm::KeyPress(char key) {
  if (KeyPreview && OnKeyPress) {
    OnKeyPress(key);
    if (key == 0) return true;
  }
  if (activeControl_ && activeControl_ != this && activeControl_->OnKeyPress) {
    activeControl_->OnKeyPress(key);
    if (key == 0) return true;
  }
  return false;
}

void TForm::UserBounds(int left, int top, int clientWidth, int clientHeight) {
  // The arguments give the client size, while the form stores its outer size. MinWidth and
  // MinHeight below limit the outer size too.
  int w = clientWidth + FrameWidth(), h = clientHeight + FrameHeight();
  // A window that keeps its size is only moved.
  if (!SizedByWindowSystem()) {
    w = Width();
    h = Height();
  }
  if (MinWidth > 0) w = std::max(w, MinWidth);
  if (MinHeight > 0) h = std::max(h, MinHeight);
  // Compared before SetBounds overwrites the old position; OnMoved fires afterwards, so its
  // handler reads the new one.
  const bool moved = left != Left() || top != Top();
  SetBounds(left, top, w, h);
  if (moved && OnMoved) OnMoved();
}

void TForm::UserWindowState(TWindowState state, int left, int top, int clientWidth, int clientHeight) {
  // A repeated state is dropped, so Resized() does not run again for it. Minimising is not taken
  // over from the window system.
  if (state == windowState_ || state == wsMinimized) return;
  // A window that keeps its size is not maximised.
  if (state == wsMaximized && !SizedByWindowSystem()) return;
  const TRect normal = Bounds(left, top, clientWidth + FrameWidth(), clientHeight + FrameHeight());
  // Has to be worked out before windowState_ is overwritten. Empty restore bounds do not count,
  // and the placement passed in is used instead.
  const bool restored =
      windowState_ == wsMaximized && state == wsNormal && restoreBounds_.Width() > 0 && restoreBounds_.Height() > 0;
  windowState_ = state;
  if (state == wsMaximized) {
    // The form's own placement where it is still the normal one: the
    // window system's is measured against the maximised window's frame,
    // which can differ by a pixel, and the window crept at each restore.
    const TRect own = BoundsRect();
    // Sizes alone are compared. With the form at 100 and a report of 101, both 336 by 279, the
    // form's own 100 is kept; if the sizes differ, the reported placement is stored.
    restoreBounds_ = own.Width() == normal.Width() && own.Height() == normal.Height() ? own : normal;
  } else {
    // Qt on X11 often knows no normal placement when the window manager
    // restores the window and gives the maximised one instead: the window
    // goes back where it was before it was maximised.
    const TRect& placed = restored ? restoreBounds_ : normal;
    left_ = placed.Left;
    top_ = placed.Top;
    width_ = placed.Width();
    height_ = placed.Height();
  }
  // A new state is a resize for the window's handlers (the main window's
  // border follows it), also when the window system told the new size
  // before the state; they run before the window is drawn again, which
  // held a restored window to its maximised size by a border not sizing.
  Resized();
  Changed();
}

void TForm::Resized() { TWinControl::Resized(); }

// ------------------------------------------------------------------ TScreen

void TScreen::SetCursor(int cursor) {
  if (cursor == cursor_) return;
  cursor_ = cursor;
  if (HasApplication()) Application().SyncAllForms();
}

// ------------------------------------------------------------- TApplication

TApplication::TApplication(Clock& clock, EventPump* pump, Services services)
    : clock_(clock), pump_(pump), services_(services), previous_(g_current) {
  g_current = this;
  // Gives the pump a way to run its handlers through this application's guard. The callback
  // captures this, which is why the destructor unbinds it.
  if (pump_) pump_->Bind([this](const std::function<void()>& handler) { Dispatch(handler); });
}

TApplication::~TApplication() {
  if (pump_) pump_->Bind(nullptr);
  g_current = previous_;
}

void TApplication::Run() {
  if (ShowMainForm && mainForm_) mainForm_->Show();
  // Shares mainIdled_ with ProcessOne, so a message handled in a nested loop or in ProcessMessages
  // also makes this loop run idle again.
  RunLoop([this] { return terminated_; }, -1, &mainIdled_);
}

// finished is tested before each step. Waiting is reached only when no work is left and the idle
// handler has said it is done.
void TApplication::RunLoop(const std::function<bool()>& finished, int64_t deadline, bool* idledState) {
  bool localIdled = false;
  bool& idled = idledState ? *idledState : localIdled;
  while (!finished()) {
    if (ProcessOne()) {
      idled = false;
      continue;
    }
    if (!idled) {
      // An idle handler that sets done to false is called again on the next turn, unless a message
      // comes first.
      idled = Idle();
      continue;
    }
    const int64_t now = clock_.NowMs();
    int64_t wait = -1;
    if (deadline >= 0) {
      // The deadline is looked at only after work and idle have run dry, so one that has already
      // passed still lets everything waiting be handled.
      if (now >= deadline) return;
      wait = deadline - now;
    }
    const int64_t next = NextTimerDue();
    if (next >= 0) {
      // An overdue timer must give 0, because a negative wait means to wait without limit.
      const int64_t untilTimer = std::max<int64_t>(0, next - now);
      // The nearer limit wins: with the deadline 50 ms away and a timer 20 ms away, the wait is
      // 20.
      wait = wait < 0 ? untilTimer : std::min(wait, untilTimer);
    }
    WaitForEvents(wait);
  }
}

void TApplication::RunFor(int64_t ms) {
  const int64_t deadline = clock_.NowMs() + std::max<int64_t>(ms, 0);
  RunLoop([this] { return terminated_; }, deadline, &mainIdled_);
}

void TApplication::RunUntilIdle() {
  // The current time as deadline means no waiting: the loop handles what is there, runs idle and
  // returns.
  RunLoop([this] { return terminated_; }, clock_.NowMs(), &mainIdled_);
}

void TApplication::HandleMessage() {
  if (ProcessOne()) return;
  // When idle has more to do, this returns without waiting so that the caller's next call can go
  // on with it.
  if (!Idle()) return;
  const int64_t next = NextTimerDue();
  WaitForEvents(next < 0 ? -1 : std::max<int64_t>(0, next - clock_.NowMs()));
}

void TApplication::ProcessMessages() {
  // Long runs call this between every few hundred nanoseconds of work.
  if (pumpIntervalMs_ > 0) {
    const int64_t now = clock_.CoarseNowMs();
    // With an interval of 10 and the last pass at 100, a call at 105 returns at once and one at
    // 110 goes through. The field starts at half of INT64_MIN, so the first call passes and the
    // subtraction does not overflow.
    if (now - lastProcessMessages_ < pumpIntervalMs_) return;
    lastProcessMessages_ = now;
  }
  // Bounded: a handler slower than its timer's interval would keep it due.
  for (int i = 0; i < 10000 && ProcessOne(); ++i) {
  }
}

bool TApplication::ProcessOne() {
  const bool handled = ProcessOneMessage();
  // Whatever was handled, the main loop owes an idle moment again.
  if (handled) mainIdled_ = false;
  return handled;
}

bool TApplication::ProcessOneMessage() {
  if (!posted_.empty()) {
    // Taken off the queue before it runs: the handler may post more or run a nested loop, which
    // would otherwise find the same entry again.
    std::function<void()> handler = std::move(posted_.front());
    posted_.pop_front();
    Dispatch(handler);
    return true;
  }
  if (pump_ && pump_->DispatchPending()) return true;
  while (!paints_.empty()) {
    TPaintBox* box = paints_.front();
    // Removed before painting, so the box can be scheduled again while it paints. Boxes whose
    // paint is no longer pending are dropped without using up the turn.
    paints_.erase(paints_.begin());
    if (!box->PaintPending()) continue;
    box->Paint();
    box->TControl::Invalidate();
    return true;
  }
  return FireDueTimer();
}

bool TApplication::Idle() {
  ++idleCount_;
  bool done = true;
  // Without a handler done stays true, so the loop can go on to wait.
  if (OnIdle) Dispatch([&] { OnIdle(done); });
  return done;
}

void TApplication::WaitForEvents(int64_t timeoutMs) {
  if (pump_) {
    pump_->WaitForEvents(timeoutMs);
    return;
  }
  // With no pump, nothing from outside can end an unlimited wait, so the stall is reported instead
  // of hanging. A limited wait passes through the clock.
  if (timeoutMs < 0) throw LoopStalled{"the loop has nothing to wait for"};
  clock_.Sleep(timeoutMs);
}

void TApplication::Post(std::function<void()> handler) { posted_.push_back(std::move(handler)); }

void TApplication::Dispatch(const std::function<void()>& handler) {
  try {
    handler();
  } catch (const LoopStalled&) {
    // Must be named before the last clause, which would otherwise swallow it and report an unknown
    // error.
    throw;
  } catch (const std::exception& e) {
    HandleException(e);
  } catch (...) {
    HandleException(Exception("Unknown error"));
  }
}

void TApplication::HandleException(const std::exception& error) {
  // The library's own out-of-memory error says only "std::bad_alloc".
  if (dynamic_cast<const std::bad_alloc*>(&error) != nullptr) {
    HandleException(EOutOfMemory("Out of memory"));
    return;
  }
  // OnException replaces the error box. An error thrown by either one ends here and is not
  // reported again, which would risk an endless round.
  try {
    if (OnException)
      OnException(error);
    else
      ShowException(error);
  } catch (const LoopStalled&) {
    throw;
  } catch (...) {
    // The error box itself failed: nothing more can be shown.
  }
}

void TApplication::ShowException(const std::exception& error) {
  MessageBox(ErrorMessage(error), Title, MB_OK | MB_ICONERROR);
}

int TApplication::MessageBox(const std::string& text, const std::string& caption, int flags) {
  // With no dialog service the box answers itself with consent: IDYES for the two yes/no sets,
  // otherwise IDOK. The low four bits hold the button set, so icon flags do not disturb the
  // comparison.
  if (!services_.Dialogs) return (flags & 0xF) == MB_YESNO || (flags & 0xF) == MB_YESNOCANCEL ? IDYES : IDOK;
  // A box raised from a stay-on-top window (an error of the effect panel)
  // would otherwise open underneath it, out of sight, while it blocks.
  return WithTopMostsLowered([&] { return services_.Dialogs->MessageBox(text, caption, flags); });
}

void TApplication::ShowMessage(const std::string& text) { MessageBox(text, Title, MB_OK); }

void TApplication::NormalizeTopMosts() {
  // Only the first lowering and the last lifting refresh the forms; as the level goes 0, 1, 2, 1,
  // 0, that is the first and the last step.
  if (++topMostLevel_ == 1) SyncAllForms();
}

void TApplication::CentreOnMainForm(TForm& form) const {
  const TForm* main = MainForm();
  if (!main) return;
  // Half the difference in size is added to the main form's corner: at left 100 and 500 wide, a
  // 300 wide form goes to 200. A larger form gets a negative offset and sticks out on both sides.
  form.SetBounds(main->Left() + (main->Width() - form.Width()) / 2, main->Top() + (main->Height() - form.Height()) / 2,
                 form.Width(), form.Height());
}

void TApplication::RestoreTopMosts() {
  // A call without a matching NormalizeTopMosts is ignored, so the count cannot become negative.
  if (topMostLevel_ == 0) return;
  if (--topMostLevel_ == 0) SyncAllForms();
}

void TApplication::Minimize() {
  if (minimized_) return;
  minimized_ = true;
  SyncAllForms();
  if (OnMinimize) OnMinimize();
}

void TApplication::Restore() {
  if (!minimized_) return;
  minimized_ = false;
  SyncAllForms();
  if (OnRestore) OnRestore();
}

void TApplication::SetTaskbarButtonVisible(bool visible) {
  if (visible == taskbarButton_) return;
  taskbarButton_ = visible;
  SyncAllForms();
}

void TApplication::ActivateHint(TControl& control, TPoint cursor) {
  ++hintsActivated_;
  if (views_) views_->ActivateHint(control, cursor);
}

bool TApplication::HintFor(TControl& control, TPoint cursor, std::string& text, THintInfo& info) {
  if (!ShowHint || !control.ShowHint() || control.Hint().empty()) return false;
  // "short|long": the hint window shows the short part.
  text = control.Hint().substr(0, control.Hint().find('|'));
  info = THintInfo{};
  info.HintControl = &control;
  info.CursorPos = cursor;
  info.HintPos = TPoint{cursor.X, cursor.Y + 20};
  info.HintColor = HintColor;
  bool canShow = true;
  // The handler may rewrite the text and the placement or refuse the hint. A hint such as "|long"
  // has an empty short part and is shown only if the handler supplies text.
  if (OnShowHint) OnShowHint(text, canShow, info);
  return canShow && !text.empty();
}

void TApplication::TimerChanged(TTimer& timer) {
  // Removing the timer first keeps it listed at most once, and an active one starts a full new
  // interval from now.
  timers_.erase(std::remove(timers_.begin(), timers_.end(), &timer), timers_.end());
  if (!timer.Active()) return;
  timer.due_ = clock_.NowMs() + timer.interval_;
  timer.order_ = ++timerOrder_;
  timers_.push_back(&timer);
}

void TApplication::TimerDestroyed(TTimer& timer) {
  timers_.erase(std::remove(timers_.begin(), timers_.end(), &timer), timers_.end());
}

int64_t TApplication::NextTimerDue() const {
  int64_t next = -1;
  for (const TTimer* t : timers_)
    if (next < 0 || t->due_ < next) next = t->due_;
  return next;
}

bool TApplication::FireDueTimer() {
  const int64_t now = clock_.NowMs();
  TTimer* due = nullptr;
  for (TTimer* t : timers_) {
    if (t->due_ > now) continue;
    // The earliest due time wins, and on a tie the timer started first. At 100, a timer due at 90
    // fires before one due at 95.
    if (!due || t->due_ < due->due_ || (t->due_ == due->due_ && t->order_ < due->order_)) due = t;
  }
  if (!due) return false;
  // Counted from now, so missed ticks are not made up: an interval of 10 due at 50 but fired at 75
  // is next due at 85. Set before the handler runs, so a nested loop inside it does not find the
  // timer still due.
  due->due_ = now + due->interval_;
  // A copy: the handler may replace its own handler or stop the timer.
  const TNotifyEvent handler = due->onTimer_;
  Dispatch(handler);
  return true;
}

void TApplication::SchedulePaint(TPaintBox& box) {
  // A box waits in the queue once, however often it asks before it is painted.
  if (std::find(paints_.begin(), paints_.end(), &box) == paints_.end()) paints_.push_back(&box);
}

void TApplication::PaintBoxDestroyed(TPaintBox& box) {
  paints_.erase(std::remove(paints_.begin(), paints_.end(), &box), paints_.end());
}

void TApplication::FormCreated(TForm& form) { screen_.forms_.push_back(&form); }

void TApplication::FormDestroyed(TForm& form) {
  auto drop = [&](std::vector<TForm*>& v) { v.erase(std::remove(v.begin(), v.end(), &form), v.end()); };
  drop(screen_.forms_);
  drop(screen_.activationOrder_);
  if (screen_.activeForm_ == &form) screen_.activeForm_ = nullptr;
  if (mainForm_ == &form) mainForm_ = nullptr;
}

void TApplication::FormActivated(TForm* form) {
  // Activating the form that is already active refreshes it but fires no handlers.
  if (form == screen_.activeForm_) {
    if (form) form->Changed();
    return;
  }
  TForm* old = screen_.activeForm_;
  screen_.activeForm_ = form;
  auto& order = screen_.activationOrder_;
  if (form) {
    // Moves the form to the end without a duplicate: with A, B, C in the list, activating A gives
    // B, C, A. FormHidden relies on this order.
    order.erase(std::remove(order.begin(), order.end(), form), order.end());
    order.push_back(form);
  }
  if (old) {
    // The old form's OnDeactivate runs before the new form's OnActivate, and both already see the
    // new form as the active one.
    if (old->OnDeactivate) Dispatch(old->OnDeactivate);
    old->Changed();
  }
  if (form) {
    if (form->OnActivate) Dispatch(form->OnActivate);
    form->Changed();
  }
}

void TApplication::FormHidden(TForm& form) {
  // Hiding a form that is not active leaves the activation where it is.
  if (screen_.activeForm_ != &form) return;
  auto& order = screen_.activationOrder_;
  for (auto it = order.rbegin(); it != order.rend(); ++it) {
    if (*it != &form && (*it)->Visible()) {
      // This call reorders the list being walked and so invalidates the iterator; the return must
      // follow directly.
      FormActivated(*it);
      return;
    }
  }
  FormActivated(nullptr);
}

void TApplication::SyncAllForms() {
  // Walks a copy, so a form registered during a Changed() call cannot invalidate the iteration.
  const std::vector<TForm*> forms = screen_.forms_;
  for (TForm* f : forms) f->Changed();
}
