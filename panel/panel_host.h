#pragma once
// The program as the effect panel and its dialogs see it: the links every
// window has, and the windows of this folder, which the program builds.
#include "links/program_links.h"

class TForm4;
class TForm5;
class TForm9;
class TForm13;
class TForm16;

class PanelHost : public virtual ProgramLinks {
 public:
  // The effect panel; null when it failed to build.
  virtual TForm4* Form4Ptr() const = 0;
  // The frames dialog and the text dialog; an error naming the form when
  // it is missing.
  virtual TForm5& Form5() const = 0;
  virtual TForm9& Form9() const = 0;
  // The retouch brush palette and the effect sample pop-up, or null.
  virtual TForm13* Form13Ptr() const = 0;
  virtual TForm16* Form16Ptr() const = 0;
};
