#pragma once
// The program as the script, batch and wait windows see it: the links
// every window has, and the windows of this folder, which the program builds.
#include "links/program_links.h"

class TForm2;
class TForm15;

class AutomationHost : public virtual ProgramLinks {
 public:
  // The wait window; null when it failed to build.
  virtual TForm15* Form15Ptr() const = 0;
  // The batch dialog; null when it failed to build.
  virtual TForm2* Form2Ptr() const = 0;
};
