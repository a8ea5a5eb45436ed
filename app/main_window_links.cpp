// What the main window offers the other windows.
#include "app/main_window.h"

const TBitmap& TForm1::SourcePicture() const { return Image1.Picture(); }
const TBitmap& TForm1::ResultPicture() const { return Image2.Picture(); }

bool TForm1::PictureSizesDiffer() const {
  return Image1.Width() != Image2.Width() || Image1.Height() != Image2.Height();
}

void TForm1::ArmRun(int milliseconds) { Timer1.SetInterval(milliseconds); }
void TForm1::ActivateMainWindow() { Activate(); }

void TForm1::ResultFramed(int width, int height) {
  ResultWidth = width;
  ResultHeight = height;
  TrackBar3.SetPosition(100);
  CenterImages();
}
