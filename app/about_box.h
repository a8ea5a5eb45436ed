#pragma once
// The about box: the logo and version on a banner that turns as if printed
// on a rotating cylinder, the web-site link and the legal-notice link; and
// the legal notice, in French or in English.
#include <array>
#include <string>
#include <vector>

#include "platform/ui/forms.h"

class Program;

// Half-degree cosines from 0 to 180 degrees, scaled by 112 and floored
// (112 down to -112).
const std::array<int, 361>& CylinderTable();
// Row y of one frame: 361 banner columns from `start` on (wrapping at the
// banner's width) squeezed onto view columns 5..229 as a cylinder seen from
// the front, darkened by up to 56 towards its sides. The other view
// columns are left as they are.
void DrawCylinderRow(const TBitmap& banner, int start, int y, TBitmap& view);

// The version as the start-up window and the banner show it.
std::string VersionText();

// The two legal notices (English, French), signed by the build's author.
std::vector<std::string> EnglishLegalNotice();
std::vector<std::string> FrenchLegalNotice();

// Places a window over the middle of the main window.
void CentreOnMainForm(TForm& form);

// Form 3: the about box.
class TForm3 : public TForm {
 public:
  explicit TForm3(Program& program);

  TPanel Panel1{this, "Panel1"};
  TImage Image2{&Panel1, "Image2"};  // the cylinder view
  TLabel Label1{this, "Label1"};     // the web site
  TLabel Label2{this, "Label2"};     // the legal notice, English
  TLabel Label3{this, "Label3"};     // the legal notice, French
  TTimer Timer1{"Timer1"};           // the close, 300 ms after the animation

  // Widens the box for its title in the language it is in.
  void FitToTitle();
  int contentOffset_ = 0;

  // The first close request has come: the animation ends, the box closes.
  bool BannerStopRequested = false;
  // Logo, version and credit line side by side, 1225 x 110.
  TBitmap BannerBitmap;
  // Frames shown since the box was last activated.
  int FramesShown = 0;

  void FormCreate();
  void FormActivate();
  // The close message: the first one only stops the animation.
  void CloseMessage() override;
  void Timer1Timer();
  void Label1Click();
  void Label3Click();
  void RotateCylinder();

 private:
  Program& program_;
  bool animating_ = false;
};

// Made when a legal-notice link is clicked and freed when it closes.
class TCopyright : public TForm {
 public:
  explicit TCopyright(const std::string& languageName);

  TMemo Memo2{this, "Memo2"};  // English
  TMemo Memo1{this, "Memo1"};  // French

  void FormShow();
  void FormActivate();
  void Memo1Click();
  void Memo2Click();

 private:
  std::string languageName_;
};
