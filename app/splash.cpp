/*
 * Builds the start-up window: a borderless picture on top of other windows, with a progress label,
 * a hidden version label and a place in the middle of the screen.
 */
#include "app/splash.h"

#include "app/about_box.h"
#include "app/program.h"
#include "platform/graphics/codecs.h"

TSplashForm::TSplashForm() : TForm("SplashForm") {
  SetBorderStyle(bsNone);
  SetFormStyle(fsStayOnTop);
  SetAlphaBlend(true);
  SetClientWidth(404);
  SetClientHeight(123);
  ShowInTaskbar = false;
  SetColor(RGB(35, 35, 35));
  Image1.SetBounds(0, 0, 404, 123);
  try {
    Image1.SetPicture(LoadPicture(ResourceDirectory() + "/design/splash.png"));
  } catch (const std::exception&) {
    // Without its picture the window shows its plain colour.
  }
  TFont font = Label2.Font();
  font.Color = RGB(200, 200, 200);
  font.Size = 9;
  Label2.SetFont(font);
  Label2.SetTransparent(true);
  Label2.SetBounds(20, 98, Label2.Width(), Label2.Height());
  Label2.SetCaption("0 %");
  Label1.SetFont(font);
  Label1.SetTransparent(true);
  Label1.SetCaption(VersionText());
  Label1.SetBounds(258, 98, Label1.Width(), Label1.Height());
  Label1.Hide();
  OnShow = [this] { FormShow(); };
  const TScreen& screen = Application().Screen();
  // Comes last, when the size is settled. A window of 404 x 123 on a 1920 x 1080 screen lands at
  // 960 - 202 = 758 and 540 - 61 = 479.
  SetBounds(screen.Width / 2 - Width() / 2, screen.Height / 2 - Height() / 2, Width(), Height());
}
