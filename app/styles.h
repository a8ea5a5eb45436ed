#pragma once
// The three visual styles of the windows: their names, the pictures each
// shows (the effect panel's list arrow and the main window's toolbar
// reflections) and the Insert key's cycle through them.
#include <string>

class Program;
class TForm1;

struct VisualStyle {
  int Number;              // `SkinNumber`
  const char* Name;        // the name the style service knows it by
  const char* PictureKey;  // style-KEY-*.png under the artwork folder
};

// Number 1, 2 or 3; anything else gives style 3, the program's default.
const VisualStyle& StyleByNumber(int number);

// The style that Insert moves to, read from the check marks of the style
// commands: Charcoal -> Obsidian -> Slate -> Charcoal.
int NextStyleNumber(const TForm1& main);

// Gives the arrows and reflections their pictures and shows the first
// style's, as the windows start.
void SetUpStylePictures(Program& program);
