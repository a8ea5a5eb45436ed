#pragma once
// Forms, the screen and the application with its event loop.
//
// The loop: drain the events that wait (posted messages, the platform's
// events, paints) and fire due timers, one at a time; when nothing is left,
// run the idle handler once; then wait for the next event or timer.
// ProcessMessages drains and fires timers but never runs idle. ShowModal
// runs the loop, idle included, until ModalResult is set. Message boxes and
// file dialogs run without idle. Every handler the loop reaches runs inside
// one guard: an error ends the handler and shows the application's error box.
#include <cstdint>
#include <deque>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/clock.h"
#include "platform/ui/controls.h"
#include "platform/ui/event_pump.h"
#include "platform/ui/menus.h"
#include "platform/ui/services.h"
#include "platform/ui/view.h"

enum TFormStyle { fsNormal, fsStayOnTop };
enum TWindowState { wsNormal, wsMinimized, wsMaximized };
enum TCloseAction { caNone, caHide, caFree, caMinimize };

class TForm : public TWinControl {
 public:
  explicit TForm(std::string name);
  ~TForm() override;
  const char* ClassName() const override { return "TForm"; }

  const std::string& Caption() const { return caption_; }
  void SetCaption(const std::string& caption);

  // Outer size = client size + the frame of the border style.
  int ClientWidth() const override;
  int ClientHeight() const override;
  void SetClientWidth(int width);
  void SetClientHeight(int height);
  int FrameWidth() const { return FrameWidthOf(borderStyle_); }
  int FrameHeight() const { return FrameHeightOf(borderStyle_); }
  // The frame that a border style puts around the client area.
  static int FrameWidthOf(TBorderStyle style);
  static int FrameHeightOf(TBorderStyle style);

  TBorderStyle BorderStyle() const { return borderStyle_; }
  void SetBorderStyle(TBorderStyle style);
  // The window system may give the window a size of its own: its border
  // sizes, or it is maximised. Any other window keeps its form's size, and
  // the user can neither drag it larger nor maximise it.
  bool SizedByWindowSystem() const;
  TFormStyle FormStyle() const { return formStyle_; }
  void SetFormStyle(TFormStyle style);
  // Stay-on-top unless the application has lowered its top-most windows.
  bool EffectiveStayOnTop() const;
  bool AlphaBlend() const { return alphaBlend_; }
  void SetAlphaBlend(bool on);
  int AlphaBlendValue() const { return alphaValue_; }
  void SetAlphaBlendValue(int alpha);
  // Moves the window to (left, top), or as near as it lies wholly inside
  // the screen's work area (a window docked to another that was moved to
  // the edge must not go off screen).
  void PlaceInsideScreen(int left, int top);
  TWindowState WindowState() const { return windowState_; }
  void SetWindowState(TWindowState state);
  // Never shown on the taskbar by itself (a tool window).
  bool ShowInTaskbar = true;
  bool KeyPreview = false;
  int MinWidth = 0, MinHeight = 0;  // constraints; 0 for none
  TMainMenu* Menu() const { return menu_; }
  void SetMenu(TMainMenu* menu);
  // Actions whose shortcuts the form answers.
  std::vector<TAction*> Actions;
  // Reading order of the window's texts and menus (the view mirrors it).
  TBiDiMode BiDiMode() const { return biDiMode_; }
  void SetBiDiMode(TBiDiMode mode);

  // Components that the control tree does not reach (menus, pop-up menus,
  // actions), so that they can be found by name.
  void RegisterComponents(std::initializer_list<TComponent*> components);
  // By name: the form's controls (any depth), its Actions, then the
  // registered components; null when none has the name.
  TComponent* FindComponent(const std::string& name);

  // Showing fires OnShow and activates the form; hiding fires OnHide and
  // moves the activation to the form that had it before.
  void SetVisible(bool visible) override;
  // Shows the form without making it the active window.
  void ShowNoActivate();
  // Runs the event loop, idle included, until ModalResult is set.
  int ShowModal();
  bool Modal() const { return modal_; }
  int ModalResult() const { return modalResult_; }
  void SetModalResult(int result) { modalResult_ = result; }
  // Asks OnCloseQuery, then OnClose; the action decides (hide by default;
  // the main form's close ends the application). A modal form's close just
  // sets ModalResult to mrCancel.
  void Close();
  // The window's close message (title-bar button): Close by default.
  virtual void CloseMessage();
  bool Active() const;
  // Activates the form (and shows it first when needed).
  void SetFocusForm();
  void Activate();
  TWinControl* ActiveControl() const { return activeControl_; }
  void SetActiveControl(TWinControl* control);

  TNotifyEvent OnCreate, OnShow, OnHide, OnActivate, OnDeactivate, OnPaint, OnDestroy;
  // The window system took the keyboard focus out of the window (to another
  // program too, which the activation between our forms does not tell).
  TNotifyEvent OnFocusLost;
  void FocusLost();
  // Runs OnCreate; whoever builds the form calls it once the form can be
  // reached by the others.
  void DoCreate() {
    if (OnCreate) OnCreate();
  }
  std::function<void(TCloseAction& action)> OnClose;
  std::function<void(bool& canClose)> OnCloseQuery;
  std::function<void(int wheelDelta, TShiftState shift, bool& handled)> OnMouseWheel;

  // Keys from the view. Shortcuts of the menu, the action bars and the
  // form's actions come first; then, with KeyPreview, the form's own key
  // handler; then the focused control's. True when the key was consumed.
  bool KeyDown(TKey key, TShiftState shift);
  bool KeyUp(TKey key, TShiftState shift);
  bool KeyPress(char key);
  // The action or menu item with this shortcut ran.
  bool IsShortCut(TKey key, TShiftState shift);

  // The user resized or moved the window (from the view); one that keeps
  // its form's size is only moved. A move fires OnMoved.
  void UserBounds(int left, int top, int clientWidth, int clientHeight);
  // The window system maximised the window or gave it its normal size back
  // (from the view); (left, top, clientWidth, clientHeight) is the normal
  // placement it returns to. One that keeps its size stays as it is.
  void UserWindowState(TWindowState state, int left, int top, int clientWidth, int clientHeight);
  TNotifyEvent OnMoved;

 protected:
  void Resized() override;

 private:
  friend class TApplication;
  bool CloseQuery();
  void ShowInternal(bool activate);
  std::string caption_;
  TBorderStyle borderStyle_ = bsSizeable;
  TFormStyle formStyle_ = fsNormal;
  bool alphaBlend_ = false;
  int alphaValue_ = 255;
  TWindowState windowState_ = wsNormal;
  TRect restoreBounds_;
  TMainMenu* menu_ = nullptr;
  TBiDiMode biDiMode_ = bdLeftToRight;
  std::vector<TComponent*> components_;
  bool modal_ = false;
  int modalResult_ = mrNone;
  TWinControl* activeControl_ = nullptr;
};

struct THintInfo {
  TControl* HintControl = nullptr;
  TPoint HintPos;  // screen point of the hint window's top-left corner
  TPoint CursorPos;
  int HintMaxWidth = 0;
  TColor HintColor = 0;
};

class TScreen {
 public:
  // The desktop (the view sets it from the primary monitor).
  int Width = 1920;
  int Height = 1080;
  TRect WorkArea{0, 0, 1920, 1040};
  // The window system shows translucent windows (a compositor runs); where
  // it does not, they show opaque, and a window meant to be (nearly)
  // invisible is not shown at all.
  bool TranslucentWindows = true;
  int Cursor() const { return cursor_; }
  void SetCursor(int cursor);
  // Custom cursors by slot (the view knows how to show them).
  std::map<int, TBitmap> Cursors;
  TFont MenuFont;
  TForm* ActiveForm() const { return activeForm_; }
  const std::vector<TForm*>& Forms() const { return forms_; }
  // Pointer position and buttons as the view last reported them.
  TPoint CursorPos;
  bool LeftButtonDown = false;

 private:
  friend class TForm;
  friend class TApplication;
  int cursor_ = crDefault;
  TForm* activeForm_ = nullptr;
  std::vector<TForm*> forms_;
  std::vector<TForm*> activationOrder_;  // most recent last
};

// Thrown when a test's loop would wait for ever; never caught by the guard.
struct LoopStalled {
  std::string what;
};

class TApplication {
 public:
  // The application becomes the current one (Application()).
  TApplication(Clock& clock, EventPump* pump, Services services);
  ~TApplication();
  TApplication(const TApplication&) = delete;
  TApplication& operator=(const TApplication&) = delete;

  Clock& GetClock() { return clock_; }
  const Services& GetServices() const { return services_; }
  TScreen& Screen() { return screen_; }
  ViewFactory* Views() const { return views_; }
  void SetViews(ViewFactory* views) { views_ = views; }
  EventPump* Pump() const { return pump_; }

  std::string Title;
  TForm* MainForm() const { return mainForm_; }
  // The first form registered becomes the main form.
  void SetMainForm(TForm* form) { mainForm_ = form; }
  bool ShowMainForm = true;
  bool MainFormOnTaskBar = true;

  // --- the loop ---
  // Runs until Terminate (shows the main form first when ShowMainForm).
  void Run();
  // One message, or idle and a wait when none waits.
  void HandleMessage();
  // Every waiting message and due timer; never idle. With a pump interval
  // set, calls closer together than it return at once.
  void ProcessMessages();
  void SetPumpInterval(int ms) { pumpIntervalMs_ = ms; }
  void Terminate() { terminated_ = true; }
  bool Terminated() const { return terminated_; }
  // Runs the loop until `finished` says so (checked after every message).
  // With a deadline (clock time), also returns once the clock has reached
  // it and nothing is left to do; tests drive the virtual clock this way.
  // `idled` carries the loop's state across calls (the main loop's, when
  // tests drive it piecewise); without it the loop starts fresh (modal).
  void RunLoop(const std::function<bool()>& finished, int64_t deadline = -1, bool* idled = nullptr);
  // The loop for `ms` of clock time (tests).
  void RunFor(int64_t ms);
  // Until nothing is waiting and idle has run (tests).
  void RunUntilIdle();
  int IdleCount() const { return idleCount_; }

  // A message for the loop (tests post the user's input this way).
  void Post(std::function<void()> handler);
  // Runs a handler inside the guard.
  void Dispatch(const std::function<void()>& handler);
  void HandleException(const std::exception& error);
  // The default error box: the error's message under the title.
  void ShowException(const std::exception& error);
  std::function<void(const std::exception&)> OnException;
  std::function<void(bool& done)> OnIdle;

  // --- boxes and dialogs (no idle while they show) ---
  int MessageBox(const std::string& text, const std::string& caption, int flags);
  // A plain notice under the application's title.
  void ShowMessage(const std::string& text);
  // Lowers the stay-on-top windows (nested calls count) and lifts them again.
  void NormalizeTopMosts();
  void RestoreTopMosts();
  bool TopMostsNormalized() const { return topMostLevel_ > 0; }
  // Lowers them while `show` runs a system dialog, lifting them again
  // however it ends.
  template <class Show>
  auto WithTopMostsLowered(Show show) {
    NormalizeTopMosts();
    struct Lift {
      TApplication& app;
      ~Lift() { app.RestoreTopMosts(); }
    } lift{*this};
    return show();
  }
  // Places `form` centred over the main form, keeping its size.
  void CentreOnMainForm(TForm& form) const;

  // --- minimise and restore ---
  void Minimize();
  void Restore();
  bool Minimized() const { return minimized_; }
  std::function<void()> OnMinimize, OnRestore;
  // The program's taskbar button (the "-silent" mode hides it).
  bool TaskbarButtonVisible() const { return taskbarButton_; }
  void SetTaskbarButtonVisible(bool visible);

  // --- hints ---
  bool ShowHint = true;
  TColor HintColor = 0xE1FFFF;
  int HintPause = 500;
  int HintHidePause = 2500;
  std::function<void(std::string& hintText, bool& canShow, THintInfo& info)> OnShowHint;
  // What the hint of a control at a screen point shows; false for none.
  bool HintFor(TControl& control, TPoint cursor, std::string& text, THintInfo& info);
  // Shows the control's hint now at the screen point, without the pause.
  void ActivateHint(TControl& control, TPoint cursor);
  int HintsActivated() const { return hintsActivated_; }

  // --- timers and paints (the models call these) ---
  void TimerChanged(TTimer& timer);
  void TimerDestroyed(TTimer& timer);
  // Clock time of the next due timer, -1 when none is active.
  int64_t NextTimerDue() const;
  // Fires the most overdue timer; false when none is due. The Qt dialogs
  // call it while a system dialog runs its own loop.
  bool FireDueTimer();
  void SchedulePaint(TPaintBox& box);
  void PaintBoxDestroyed(TPaintBox& box);

  // Forms and activation.
  void FormCreated(TForm& form);
  void FormDestroyed(TForm& form);
  void FormActivated(TForm* form);
  void FormHidden(TForm& form);
  void SyncAllForms();

 private:
  bool ProcessOne();
  bool ProcessOneMessage();
  bool Idle();
  void WaitForEvents(int64_t timeoutMs);

  Clock& clock_;
  EventPump* pump_;
  Services services_;
  ViewFactory* views_ = nullptr;
  TScreen screen_;
  TForm* mainForm_ = nullptr;
  bool terminated_ = false;
  int pumpIntervalMs_ = 0;
  int64_t lastProcessMessages_ = INT64_MIN / 2;
  int idleCount_ = 0;
  bool mainIdled_ = false;
  std::deque<std::function<void()>> posted_;
  std::vector<TTimer*> timers_;
  uint64_t timerOrder_ = 0;
  std::vector<TPaintBox*> paints_;
  int topMostLevel_ = 0;
  int hintsActivated_ = 0;
  bool minimized_ = false;
  bool taskbarButton_ = true;
  TApplication* previous_ = nullptr;
};

// The current application (the one most recently constructed and alive).
TApplication& Application();
bool HasApplication();
TScreen& Screen();
// Handlers the window system reaches through a message of its own (resize,
// paint, activation, text-change notices) run inside the application's
// guard, so an error there ends that handler only, as on the platform.
void GuardedCall(const std::function<void()>& handler);
