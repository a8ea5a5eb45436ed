#pragma once
// The run flags that the windows share. The program owns them; every window
// reads and sets them through the program, none holds them itself.
// Busy, which a batch holds from its first file to its last and a script
// from its first step to its last: the run of each file or step clears it
// as it ends, and a picture pasted, dropped or opened in the moment before
// the next one began was what that one worked on. While held, clearing
// leaves it set; the clearings are counted, so that the batch still sees
// each run end, and what the runs set is kept apart, so that the script
// still sees whether one is under way.
class BusyFlag {
 public:
  BusyFlag& operator=(bool on) {
    if (!on) ++cleared_;
    set_ = on;
    on_ = on || held_;
    return *this;
  }
  operator bool() const { return on_; }
  // Held, it is set; let go, it is as the runs left it: a run that a stop
  // has not ended yet still holds it.
  void Hold(bool held) {
    held_ = held;
    on_ = held || set_;
  }
  int Clearings() const { return cleared_; }
  // Set by a run, the hold aside.
  bool Running() const { return set_; }

 private:
  bool on_ = false;
  bool held_ = false;
  bool set_ = false;
  int cleared_ = 0;
};

struct RunState {
  // A long operation runs (the full-size run, a preview of a slow effect, a
  // brush stroke); most commands refuse to start while it is set.
  BusyFlag Busy;
  // The running computation is to stop at its next check.
  bool StopRequested = false;
  // The user answered the stop question with OK: beyond the running
  // computation, the process it belongs to (a script) ends. StopRequested
  // alone cannot tell it, since Draw and the preview raise it too.
  bool ProcessStopAnswered = false;
  // The batch is to end.
  bool BatchCancelled = false;
  // The finishing pass or the frame preview runs.
  bool Finalizing = false;
};
