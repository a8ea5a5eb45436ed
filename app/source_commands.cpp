// The Edit menu's commands on the two pictures: quarter turns, resize,
// invert, automatic contrast and swap.
#include "app/main_window.h"
#include "app/program.h"
#include "app/resize_dialog.h"
#include "imaging/filters.h"
#include "imaging/histogram.h"
#include "imaging/resample.h"
#include "imaging/rotate.h"
#include "imaging/tone.h"
#include "panel/dialogs.h"
#include "panel/effect_panel.h"
#include "platform/graphics/picture_io.h"
#include "platform/ui/messages.h"

namespace {

// Accepts null, so callers can hand over a form pointer without testing it first.
bool IsShown(const TForm* form) { return form && form->Visible(); }

}  // namespace

void TForm1::RotatePictures(int degrees) {
  if (!program_.Run.Busy) TurnBothPictures(degrees);
}

// Does not look at Run.Busy itself; RotatePictures does that for the menu commands. While form 9
// is visible nothing is turned, whereas a visible form 13 is closed and the turn goes on.
void TForm1::TurnBothPictures(int degrees) {
  if (IsShown(program_.Form9Ptr())) return;
  if (TForm* brush = program_.Form13Ptr(); IsShown(brush)) brush->Close();
  Image1.Hide();
  Image2.Hide();
  // The bitmaps are turned in place, without going through SetPicture, so PictureChanged has to
  // follow for both images.
  Rotate90InPlace(Image1.Picture(), degrees);
  Rotate90InPlace(Image2.Picture(), degrees);
  Image1.PictureChanged();
  Image2.PictureChanged();
  for (TImage* image : {&Image1, &Image2}) {
    image->SetAutoSize(true);
    image->SetStretch(false);
  }
  // The turn exchanges width and height, so the sizes are taken anew before the images are centred
  // and shown again.
  TakeNaturalSizes();
  TrackBar3Change();
  CenterImages();
  Image1.Show();
  Image2.Show();
  PaintBox1.Paint();
  PaintBox2.Paint();
}

void TForm1::Rotateright1Click() { RotatePictures(90); }
void TForm1::Rotateleft1Click() { RotatePictures(-90); }

void TForm1::Redimensionnerlimagesource1Click() {
  if (program_.Run.Busy) return;
  // Set before the waiting messages are handled, so that handlers running in ProcessMessages
  // already find the request.
  program_.Run.StopRequested = true;
  program_.App.ProcessMessages();
  if (TForm10* dialog = program_.Form10Ptr()) dialog->ShowModal();
}

// Gives both pictures the same new size. A width or height of 1 or less skips the resizing, but a
// visible form 9 is still closed and shown again.
void TForm1::resizesource(int width, int height) {
  TForm* text = program_.Form9Ptr();
  const bool textShown = IsShown(text);
  if (textShown) text->Close();
  if (width > 1 && height > 1) {
    // Checked before the bitmap of that size is created.
    RequireSupportedSize(width, height, Tr("Resize source image"));
    program_.App.ProcessMessages();
    TBitmap resized(width, height);
    resized.SetPixelFormat(pf24bit);
    ResampleBilinear16(Image1.Picture(), resized);
    Image1.SetPicture(resized);
    Image2.SetBounds(Image2.Left(), Image2.Top(), Image1.Width(), Image1.Height());
    // The same bitmap serves as the target a second time, and is moved away only after this last
    // use. The result picture is stretched to the source's new size whatever its own was: at 400 x
    // 300 both end up 400 x 300.
    ResampleBilinear16(Image2.Picture(), resized);
    Image2.SetPicture(std::move(resized));
    SourceWidth = Image1.Width();
    SourceHeight = Image1.Height();
    ResultWidth = SourceWidth;
    ResultHeight = SourceHeight;
    if (!OpenPictureDialog1.FileName.empty()) StatusLineWith(OpenPictureDialog1.FileName);
    CenterImages();
    if (IsShown(program_.Form4Ptr())) ResetPanelPreview(500);
  }
  if (textShown) {
    text->Show();
    // Form 9 exists here, since `textShown` is true only for a pointer that is not null.
    TextDialogLink& dialog = program_.Form9();
    dialog.ResetPositions();
  }
}

// Changes the pixels only. The test of Run.Busy and the two history entries are left to
// Invert1Execute, so another caller has to see to them itself.
void TForm1::NegativeImages() {
  LiftCaption();
  InvertBitmap(Image1.Picture());
  InvertBitmap(Image2.Picture());
  Image1.PictureChanged();
  Image2.PictureChanged();
}

void TForm1::Invert1Execute() {
  if (program_.Run.Busy) return;
  NegativeImages();
  SaveToHistory(1);
  SaveToHistory(2);
  if (EffectPanelLink* panel = program_.EffectPanel()) panel->ArmPreview(500);
}

void TForm1::Automaticcontrast1Click() {
  // The commands here that test Run.Busy return at once while it is set, so none of them can start
  // on the picture during the chain below.
  if (program_.Run.Busy) return;
  // An error in the chain leaves Busy set until the next idle moment.
  program_.Run.Busy = true;
  program_.App.Screen().SetCursor(crHourGlass);
  TBitmap& source = Image1.Picture();
  // The three steps work in place on the source, each on the outcome of the one before, so their
  // order affects the picture.
  EqualizeHistogram(source, 0.2f);
  SharpenAdaptive(source, source, 20);
  BoostSaturationAndLight(source, source);
  Image1.PictureChanged();
  program_.Run.Busy = false;
  program_.App.Screen().SetCursor(crDefault);
  // Only the source was changed, so only side 1 is recorded; inverting and swapping record both
  // sides.
  SaveToHistory(1);
  if (EffectPanelLink* panel = program_.EffectPanel(); panel && IsShown(program_.Form4Ptr())) panel->ArmPreview(100);
}

void TForm1::SwapImages() {
  LiftCaption();
  // The source bitmap is moved out first, because the next line puts the result's bitmap in its
  // place.
  TBitmap source = std::move(Image1.Picture());
  Image1.SetPicture(std::move(Image2.Picture()));
  Image2.SetPicture(std::move(source));
  // Exchanged before ShowNaturalSize, so that it runs with sizes that match the swapped pictures:
  // widths of 800 and 600 become 600 and 800. Afterwards the four values are read again from the
  // images.
  std::swap(SourceWidth, ResultWidth);
  std::swap(SourceHeight, ResultHeight);
  ShowNaturalSize();
  SourceWidth = Image1.Width();
  SourceHeight = Image1.Height();
  ResultWidth = Image2.Width();
  ResultHeight = Image2.Height();
  StatusLine();
  CenterImages();
  ClearEffectName();
  SaveToHistory(1);
  SaveToHistory(2);
}

void TForm1::Swap1Click() {
  if (program_.Run.Busy) return;
  SwapImages();
  ResetPanelPreview(500);
}

// Connects actions to methods by name. A name must match the action's exactly; an entry without a
// matching action is passed over silently, and an action without an entry keeps the handler it
// had. Two names may share a method, as Cancel1 and Undo1 do.
void TForm1::BindPictureCommands() {
  const std::pair<const char*, void (TForm1::*)()> commands[] = {
      {"Ouvrir", &TForm1::Openpicture1Click},
      {"Open1", &TForm1::Openpicture1Click},
      {"Collerpressepapier1", &TForm1::Colleruneimagedepuislepressepapier1Click},
      {"Savedrawing1", &TForm1::Savepicture1Click},
      {"Savecurrentimage1", &TForm1::Saveinprogress1Click},
      {"Copierpressepapier1", &TForm1::Copierledessindanslepressepapier1Click},
      {"papierpeint1", &TForm1::EnregistrerenfonddcranWindows1Click},
      {"Cancel1", &TForm1::Annuler1Click},
      {"Undo1", &TForm1::Annuler1Click},
      {"Retablir1", &TForm1::Rtablir1Click},
      {"Redo1", &TForm1::Rtablir1Click},
      {"RotRight1", &TForm1::Rotateright1Click},
      {"RotLeft1", &TForm1::Rotateleft1Click},
      {"ResizeSource1", &TForm1::Redimensionnerlimagesource1Click},
      {"Invert1", &TForm1::Invert1Execute},
      {"AutoContrast1", &TForm1::Automaticcontrast1Click},
      {"Intervertir1", &TForm1::Swap1Click},
      {"AjouterTexte1", &TForm1::Ajoutdetexte1Click},
      {"ModifySource1", &TForm1::ModifySourceImage1Click},
  };
  // A copy, so the extra action added next does not enter the member list.
  std::vector<TAction*> actions = Actions;
  actions.push_back(&Savecurrentimage1);  // on the run bar only
  for (TAction* action : actions)
    for (const auto& [name, command] : commands)
      if (action->Name == name) action->OnExecute = [this, command] { (this->*command)(); };
}
