#pragma once
// The run flags that the windows share. The program owns them; every window
// reads and sets them through the program, none holds them itself.
struct RunState {
  // A long operation runs (the full-size run, a preview of a slow effect, a
  // brush stroke); most commands refuse to start while it is set.
  bool Busy = false;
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
