/*
 * Shows a box with a turning banner, and the legal notice that opens from it. FormCreate paints
 * one wide banner bitmap. FormActivate then puts an empty picture in the view and stays inside
 * RotateCylinder, which draws frame after frame through DrawCylinderRow while handling messages,
 * so clicks and close requests arrive in the middle of the drawing. Closing therefore goes in
 * stages: CloseMessage sets BannerStopRequested, the loop sees it after the current frame and arms
 * Timer1, and Timer1Timer closes the box. CentreOnMainForm places both windows.
 */
#include "app/about_box.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>

#include "app/interface_texts.h"
#include "app/main_window.h"
#include "app/program.h"
#include "app/update_check.h"
#include "imaging/window_artwork.h"
#include "links/build_settings.h"
#include "platform/core/arith.h"
#include "platform/ui/text_room.h"

namespace {

constexpr int kBannerWidth = 1225;
constexpr int kBannerHeight = 110;
constexpr int kViewWidth = 235;

}  // namespace

// The table is built on the first call and shared afterwards. One step moves by at most 112 x
// 0.0087 = 0.98 of a column, so neighbouring entries differ by 0 or 1 and no view column between
// the two sides is skipped.
const std::array<int, 361>& CylinderTable() {
  static const std::array<int, 361> table = [] {
    std::array<int, 361> t{};
    for (int a = 0; a <= 360; ++a) t[a] = static_cast<int>(std::floor(112 * std::cos(a * 0.008726646L)));
    return t;
  }();
  return table;
}

// Both bitmaps must hold three bytes per pixel, the view must be at least 230 columns wide and
// start must not be negative. The angle runs from 360 down to 0 so that banner columns come out
// left to right: a = 360 gives x = -112 + 117 = 5, and a = 0 gives x = 229. Near the sides several
// angles fall on one column, and the last one written stays.
void DrawCylinderRow(const TBitmap& banner, int start, int y, TBitmap& view) {
  const std::array<int, 361>& t = CylinderTable();
  const uint8_t* from = banner.ScanLine(y);
  uint8_t* to = view.ScanLine(y);
  const int width = banner.Width();
  int p = start % width;
  for (int a = 360; a >= 0; --a) {
    const int x = t[a] + 117;
    const int d = std::abs(t[a]) / 2;
    // The subtraction is done in int and clamped before it goes back into a byte. At the very side
    // d is 56, so 255 becomes 199, while 20 would become -36 and is stored as 0.
    for (int c = 0; c < 3; ++c) to[x * 3 + c] = static_cast<uint8_t>(std::clamp(from[p * 3 + c] - d, 0, 255));
    // With start 1200 and a width of 1225, 25 columns are read before p goes back to 0, which
    // joins the banner's end to its beginning.
    if (++p >= width) p = 0;
  }
}

std::string VersionText() { return std::string("Version ") + ProgramVersion + " "; }

std::vector<std::string> EnglishLegalNotice() {
  const std::string author = build_settings::Author;
  return {
      "Artimorphica - Copyright (c) " + author + ". All rights reserved.",
      "",
      "You may use Artimorphica free of charge, for private and for business purposes, and you may",
      "pass on unchanged copies of it free of charge. You may not sell, rent or lease it, nor distribute",
      "it as part of another product, without the written permission of " + author + ".",
      "You may not change, decompile or disassemble the program. The pictures you make are yours.",
      "",
      "DISCLAIMER: THE SOFTWARE IS PROVIDED \"AS IS\", WITHOUT WARRANTY OF ANY KIND,",
      "EXPRESS OR IMPLIED. IN NO EVENT SHALL THE AUTHORS BE LIABLE FOR ANY DAMAGE,",
      "LOSS OF DATA, LOSS OF PROFIT OR ANY OTHER LOSS, DIRECT OR INDIRECT, ARISING",
      "FROM THE USE OF THIS SOFTWARE OR FROM THE INABILITY TO USE IT.",
      "",
      "You use Artimorphica at your own risk.",
  };
}

std::vector<std::string> FrenchLegalNotice() {
  const std::string author = build_settings::Author;
  return {
      "Artimorphica - Copyright (c) " + author + ". Tous droits réservés.",
      "",
      "Vous pouvez utiliser Artimorphica gratuitement, à titre privé comme professionnel, et en",
      "diffuser gratuitement des copies non modifiées. Il est interdit de le vendre, de le louer, de le",
      "modifier, de le décompiler ou de l'intégrer à un autre produit sans l'autorisation écrite de",
      author + ". Les images que vous créez avec ce logiciel vous appartiennent.",
      "",
      "AVERTISSEMENT : LE LOGICIEL EST FOURNI « TEL QUEL », SANS GARANTIE D'AUCUNE SORTE.",
      "EN AUCUN CAS LES AUTEURS NE POURRONT ÊTRE TENUS POUR RESPONSABLES D'UN DOMMAGE OU",
      "D'UNE PERTE RÉSULTANT DE L'UTILISATION DE CE LOGICIEL OU DE L'IMPOSSIBILITÉ DE L'UTILISER.",
  };
}

// ----------------------------------------------------------- the about box

TForm3::TForm3(Program& program) : TForm("Form3"), program_(program) {
  SetCaption("About Artimorphica");
  SetBorderStyle(bsSingle);
  SetFormStyle(fsStayOnTop);
  ShowInTaskbar = false;
  SetClientWidth(233);
  SetClientHeight(193);
  SetColor(0xE0E0E0);
  Panel1.SetBounds(0, 0, 230, 110);
  Panel1.SetColor(clWhite);
  Panel1.BevelOuter = bvNone;
  Panel1.StyleClient = false;
  // The view begins 5 pixels left of the panel because DrawCylinderRow leaves columns 0 to 4
  // blank: column 5, the cylinder's left side, falls on the panel's x = 0 until FitToTitle shifts
  // it.
  Image2.SetBounds(-5, 0, kViewWidth, kBannerHeight);
  TFont link;
  link.Name = "Arial";
  link.Height = -15;
  link.Style = fsItalic;
  link.Color = 0x323232;
  Label1.SetFont(link);
  Label1.SetBounds(32, 124, 180, 16);
  Label1.SetCaption(WebHost());
  Label1.SetHint("Go to Artimorphica homepage");
  Label1.SetShowHint(true);
  Label1.SetCursor(crHandPoint);
  TFont notice;
  notice.Name = "Arial";
  notice.Height = -11;
  notice.Color = 0x000080;  // maroon
  for (TLabel* label : {&Label2, &Label3}) {
    label->SetFont(notice);
    label->SetAlignment(taCenter);
    label->SetCursor(crHandPoint);
  }
  Label2.SetCaption("COPYRIGHT NOTICE AND DISCLAIMER");
  Label2.SetBounds(14, 155, Label2.Width(), Label2.Height());
  Label3.SetCaption("NOTE LEGALE ET COPYRIGHT");
  Label3.SetBounds(30, 155, Label3.Width(), Label3.Height());
  Label3.Hide();
  Timer1.SetInterval(0);
  Timer1.SetOnTimer([this] { Timer1Timer(); });
  Label1.OnClick = [this] { Label1Click(); };
  // Both links run the same handler. The notice's language comes from the main window's
  // LanguageName, not from the label that was clicked.
  Label2.OnClick = [this] { Label3Click(); };
  Label3.OnClick = [this] { Label3Click(); };
  OnCreate = [this] { FormCreate(); };
  // FitToTitle can change the width, so it must come before the centring, which is worked out from
  // the width.
  OnShow = [this] {
    FitToTitle();
    CentreOnMainForm(*this);
  };
  OnActivate = [this] { FormActivate(); };
}

void TForm3::FitToTitle() {
  // The window manager cuts a title wider than its bar short in the
  // middle: the box widens for its title and its contents stay in the
  // middle.
  constexpr int kContentWidth = 233;
  const int width = std::max(kContentWidth, WidthForTitle(Caption()));
  const int offset = (width - kContentWidth) / 2;
  // Controls move by the difference from the offset already applied, so repeated calls do not add
  // up. A title that needs 273 pixels gives offset 20 and a move of 20; a second call moves by 0,
  // and going back to 233 moves by -20. Panel1 stays at the left edge and is widened instead.
  for (TControl* control : Controls())
    if (control != &Panel1) control->SetLeft(control->Left() + offset - contentOffset_);
  // The white banner spans the whole box, the turning view in its middle:
  // the box's own ground beside it showed as a dark strip in the dark styles.
  Image2.SetLeft(Image2.Left() + offset - contentOffset_);
  contentOffset_ = offset;
  SetClientWidth(width);
  Panel1.SetWidth(width);
}

void TForm3::FormCreate() {
  BannerBitmap = TBitmap(kBannerWidth, kBannerHeight);
  BannerBitmap.Fill(clWhite);
  TCanvas& canvas = BannerBitmap.Canvas();
  try {
    canvas.Draw(250, 0, LoadWindowArt(WindowArt::AboutLogo));
  } catch (const std::exception&) {
    // Without its logo the banner still turns with its texts.
  }
  canvas.Brush.Style = bsSolid;
  canvas.Brush.Color = clWhite;
  canvas.Font.Name = "Arial";
  canvas.Font.Size = 11;
  canvas.Font.Color = clRed;
  canvas.TextOut(535, 82, VersionText());
  // From here on text is drawn without a filled background, unlike the version text, which is set
  // on solid white.
  canvas.Brush.Style = bsClear;
  canvas.Font.Size = 15;
  canvas.Font.Color = 0x808080;
  canvas.TextOut(640, 40, std::string("\u00A9 ") + build_settings::Author);
  BannerStopRequested = false;
  for (TLabel* label : {&Label1, &Label2, &Label3}) label->SetTransparent(true);
}

void TForm3::FormActivate() {
  // Coming back from the legal notice activates the box again while its
  // animation still runs: that one goes on.
  if (animating_) return;
  BannerStopRequested = false;
  FramesShown = 0;
  TBitmap view(kViewWidth, kBannerHeight);
  view.Fill(clWhite);
  // The new picture must be in place before RotateCylinder takes its reference to it. It is filled
  // with white because no frame draws the columns beyond the cylinder's sides.
  Image2.SetPicture(std::move(view));
  Image2.Show();
  SetWidth(Width() - 1);
  SetWidth(Width() + 1);
  RotateCylinder();
}

// Returns only after a stop request or the end of the application. q is the banner column shown at
// the cylinder's left side; it advances by one per frame, so a full turn takes 1225 frames.
// animating_ stays set for the whole loop because messages handled inside it can activate the box
// again, and a second loop must not start within the first.
void TForm3::RotateCylinder() {
  TApplication& app = program_.App;
  animating_ = true;
  const auto stop = [&] { return BannerStopRequested || app.Terminated(); };
  TBitmap& view = Image2.Picture();
  while (!stop()) {
    bool stopped = false;
    for (int q = 0; q < kBannerWidth && !stopped; ++q) {
      for (int y = 0; y < kBannerHeight; ++y) {
        // Messages are handled before each row, 110 times a frame. The stop condition is read once
        // the frame is complete, so a close request at row 10 still lets the rows up to 109 be
        // drawn.
        app.ProcessMessages();
        DrawCylinderRow(BannerBitmap, q, y, view);
      }
      Image2.PictureChanged();
      Image2.Refresh();
      ++FramesShown;
      app.ProcessMessages();
      stopped = stop();
      if (!stopped) app.GetClock().Sleep(1);
    }
  }
  animating_ = false;
  app.ProcessMessages();
  // The closing is left to Timer1Timer, so it happens from a later message and not inside this
  // call.
  Timer1.SetInterval(300);
}

// The first request returns with the box still open, because RotateCylinder may be further up the
// call stack and still using the bitmaps. Once the flag is set, requests go through to the base
// class.
void TForm3::CloseMessage() {
  if (!BannerStopRequested) {
    // The animation must end before the box goes: the close follows.
    BannerStopRequested = true;
    return;
  }
  TForm::CloseMessage();
}

void TForm3::Timer1Timer() {
  // Cleared before anything else so that the timer fires once per animation, even though messages
  // are handled again below.
  Timer1.SetInterval(0);
  // A modal box ends through its result, which lets ShowModal return; a box shown without
  // ShowModal is closed directly.
  if (Modal())
    SetModalResult(mrOk);
  else
    Close();
  program_.App.ProcessMessages();
}

void TForm3::Label1Click() {
  // Without a browser service no page opens, but the box is still asked to close.
  if (BrowserService* browser = program_.App.GetServices().Browser)
    browser->OpenUrl(SitePage(program_.Form1().SiteAddress, "/"));
  CloseMessage();
}

void TForm3::Label3Click() {
  SetAlphaBlend(true);
  // At 0 the box is fully transparent but still counts as shown; 255 makes it opaque again. When
  // the click was handled inside RotateCylinder, the animation waits until ShowModal returns and
  // then goes on from the same row.
  SetAlphaBlendValue(0);
  {
    // The inner block frees the notice before the box becomes visible again.
    auto notice = std::make_unique<TCopyright>(program_.Form1().LanguageName);
    try {
      notice->ShowModal();
    } catch (...) {
      SetAlphaBlendValue(255);
      throw;
    }
  }
  SetAlphaBlendValue(255);
  SetWidth(Width() - 1);
  SetWidth(Width() + 1);
}

// -------------------------------------------------------- the legal notice

TCopyright::TCopyright(const std::string& languageName) : TForm("Copyright"), languageName_(languageName) {
  SetCaption("Artimorphica");
  SetBorderStyle(bsSingle);
  SetFormStyle(fsStayOnTop);
  ShowInTaskbar = false;
  SetClientWidth(650);
  SetClientHeight(211);
  TFont font;
  font.Name = "Arial";
  font.Height = -11;
  font.Color = clGray;
  for (TMemo* memo : {&Memo2, &Memo1}) {
    memo->SetBounds(8, 8, 625, 193);
    memo->ReadOnly = true;
    memo->BorderVisible = false;
    memo->TabStop = false;
    memo->SetFont(font);
    memo->SetColor(clBtnFace);
  }
  Memo2.SetLines(EnglishLegalNotice());
  Memo1.SetLines(FrenchLegalNotice());
  // The notices show to their last line without scrolling: the window
  // grows when its lines need more than its design height.
  const int lines = static_cast<int>(std::max(EnglishLegalNotice().size(), FrenchLegalNotice().size()));
  // The longer notice decides, here 13 English lines against 10 French ones, so the window has the
  // same size in both languages and is never lower than its design height.
  const int height = std::max(Memo2.Height(), LinesHeight(font, lines));
  for (TMemo* memo : {&Memo2, &Memo1}) memo->SetHeight(height);
  // The 18 pixels are the 8 above the memo and 10 below it: a memo of 193 gives the design height
  // of 211.
  SetClientHeight(height + 18);
  Memo1.Hide();
  OnShow = [this] { FormShow(); };
  OnActivate = [this] { FormActivate(); };
  Memo1.OnClick = [this] { Memo1Click(); };
  Memo2.OnClick = [this] { Memo2Click(); };
}

void TCopyright::FormShow() {
  // The comparison is exact, and every other language name gets the English notice. The memos lie
  // in the same place, so one must be hidden whenever the other shows.
  const bool french = languageName_ == "French";
  Memo1.SetVisible(french);
  Memo2.SetVisible(!french);
  CentreOnMainForm(*this);
  SetActiveControl(nullptr);
}

// No caret or focus mark shows in the notice.
void TCopyright::FormActivate() { SetActiveControl(nullptr); }
void TCopyright::Memo1Click() { SetActiveControl(nullptr); }
void TCopyright::Memo2Click() { SetActiveControl(nullptr); }

// Changes the position and keeps the size. Without an application or a main form the window stays
// where it is. For a main window at 100 that is 1000 wide and a form 233 wide, left becomes 100 +
// 767 / 2 = 483. A form larger than the main window sticks out on both sides.
void CentreOnMainForm(TForm& form) {
  if (!HasApplication()) return;
  const TForm* main = Application().MainForm();
  if (!main) return;
  form.SetBounds(main->Left() + (main->Width() - form.Width()) / 2, main->Top() + (main->Height() - form.Height()) / 2,
                 form.Width(), form.Height());
}
