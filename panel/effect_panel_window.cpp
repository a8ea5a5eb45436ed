// The effect panel as a window: its layout, creation, first activation,
// showing, Draw, the close rules, the collapse into a thumbnail and back,
// the docked script window, and the finishing options and brush controls.
#include <algorithm>
#include <cmath>
#include <filesystem>

#include "effects/registry.h"
#include "imaging/filters.h"
#include "imaging/paper_textures.h"
#include "imaging/resample.h"
#include "links/build_settings.h"
#include "panel/dialogs.h"
#include "panel/effect_panel.h"
#include "panel/panel_effects.h"
#include "platform/ui/messages.h"
#include "platform/ui/text_room.h"
#include "platform/ui/view.h"
#include "panel/sample_popup.h"
#include "platform/core/errors.h"
#include "platform/graphics/codecs.h"
#include "platform/ui/view.h"

namespace pe = panel_effects;

namespace {

// The menu bar sits at the top of the client area; everything else below.
constexpr int kBar = 26;
// The client positions below count from the bar: with kBar at 26 the preview and the first slot
// start at 71, and slots 46 apart give the tops 71, 117, 163, 209 and 255.
constexpr int kPreviewLeft = 10, kPreviewTop = kBar + 45;
constexpr int kSlotTop = kBar + 45, kSlotStep = 46;
constexpr int kClientWidth = 502, kClientHeight = kBar + 513;
// The brush buttons fit beside the options within the panel's 530 pixels;
// a caption too long for one line takes two.
constexpr int kBrushButtonWidth = 83, kBrushButtonHeight = 26;
// Where the controls beside the option labels start: the longest
// translations ("Aggiungi una cornice") end before it.
constexpr int kOptionControls = 170;
// The pictures of the panel, cells of its icon strip.
enum Icon {
  // The order here is the order of the cells in the strip, since IconPicture hands the value to
  // ExtractTile as the cell's number. A name moved or put in between shifts the pictures of those
  // after it.
  ArrowCharcoal,
  ArrowSlate,
  ArrowObsidian,
  CollapseIcon,
  CollapseHover,
  Script,
  ScriptHover,
  MaxArrow,
  Draw
};
constexpr int kIconSide = 28;

// The cells stay 28 pixels apart in the strip whatever size is asked for; width and height set
// only the bitmap that is filled, as for the 10 x 8 MaxArrow.
TBitmap IconPicture(ArtworkStore& store, Icon icon, int width = kIconSide, int height = kIconSide) {
  TBitmap cell(width, height);
  ExtractTile(store.Get(Artwork::PanelIcons), cell, kIconSide, kIconSide, icon, 0);
  return cell;
}

// Builds a new font and replaces the control's whole one, so nothing set on it earlier lasts. The
// brush buttons in LayOut start from their own font instead, to change its name and height alone.
void LightText(TControl& control, int height = -12, int style = 0) {
  TFont font;
  font.Name = "Arial";
  font.Height = height;
  font.Color = clWhite;
  font.Style = style;
  control.SetFont(font);
}

}  // namespace

// The order matters: the caption table gets its size first, LayOut and BuildMenu set up the
// controls, and the form's own handlers come last. OnResize is therefore not connected while
// LayOut runs, which is why LayOut ends with a direct call of FormResize.
TForm4::TForm4(PanelHost& program) : TForm("Form4"), program_(program) {
  SetCaption("Drawing parameters");
  SetBorderStyle(bsSingle);
  SetFormStyle(fsStayOnTop);
  SetClientWidth(kClientWidth);
  SetClientHeight(kClientHeight);
  KeyPreview = true;
  DoubleBuffered = true;
  SetColor(RGB(64, 64, 64));
  ShowInTaskbar = false;
  // Invisible until the first activation has set it up.
  SetAlphaBlend(true);
  // FirstActivationSteps raises this to 255 as its last step, once the preview has its frame and
  // the paper textures are loaded.
  SetAlphaBlendValue(1);
  // FormCreate and SetSlotCaption index this vector without a check, so it needs its row for each
  // effect before either runs.
  EffectParamCaptions.resize(pe::Count());
  LayOut();
  BuildMenu();
  OpenDialog1.Filter = SaveDialog1.Filter = "Artimorphica parameter files (*.amk)|*.amk";
  RegisterComponents({&OpenDialog1, &SaveDialog1});

  OnCreate = [this] { FormCreate(); };
  OnActivate = [this] { FormActivate(); };
  OnShow = [this] { FormShow(); };
  OnClose = [this](TCloseAction&) { FormClose(); };
  OnResize = [this] { FormResize(); };
  OnKeyDown = [this](TKey& key, TShiftState shift) { FormKeyDown(key, shift); };
  OnMouseMove = [this](TShiftState, int, int) { FormMouseMove(); };
  OnMoved = [this] { OnMove(); };
}

TForm4::~TForm4() = default;

void TForm4::BuildMenu() {
  // The three commands stand on the bar itself: each has its translated
  // text, where a menu title above them would have none.
  MenuBar1.Items.Add("Loadparameters1", "Load parameters").OnClick = [this] { Loadparameters1Click(); };
  MenuBar1.Items.Add("Saveparameters1", "Save parameters").OnClick = [this] { Saveparameters1Click(); };
  MenuBar1.Items.Add("Resetparameters1", "Reset parameters").OnClick = [this] { Resetparameters1Click(); };
  MenuBar1.SetAlign(alTop);
  MenuBar1.SetHeight(kBar);
  MenuBar1.ItemsChanged();
}

// Places the controls with English texts and connects their handlers. Ranges and positions of the
// sliders are set before their OnChange, so no slider handler runs while the panel is still being
// put together.
void TForm4::LayOut() {
  Label10.SetCaption("Drawing style");
  Label10.SetBounds(kPreviewLeft, kBar + 16, 178 - kPreviewLeft - 6, 15);
  LightText(Label10);
  // The box runs from 178 to 431, the arrow takes the next 17 pixels, and the list below is 270
  // wide, so box and arrow together end at 448 just as the list does. The list's top, kBar + 35,
  // is the box's bottom edge.
  Edit1.SetBounds(178, kBar + 12, 253, 23);
  Edit1.ReadOnly = true;
  Edit1.OnClick = [this] { Edit1Click(); };
  Edit1.OnChange = [this] { Edit1Change(); };
  for (TImage* arrow : {&Image5, &Image3, &Image9}) arrow->OnClick = [this] { Image5Click(); };
  ListBox1.Style = lbOwnerDrawFixed;
  ListBox1.ItemHeight = 13;
  ListBox1.SetBounds(178, kBar + 35, 270, EffectListRows() * ListBox1.ItemHeight + 6);
  std::vector<std::string> rows;
  for (int r = 0; r < EffectListRows(); ++r) rows.push_back(EffectRowText(r));
  ListBox1.SetItems(rows);
  ListBox1.Hide();
  ListBox1.OnClick = [this] { ListBox1Click(); };
  ListBox1.OnMouseMove = [this](TShiftState, int x, int y) { ListBox1MouseMove(x, y); };
  ListBox1.OnMouseLeave = [this] { ListBox1MouseLeave(); };
  ListBox1.OnDrawItem = [this](int index, TCanvas& canvas, const TRect& rect) {
    ListBox1DrawItem(index, canvas, rect);
  };

  Image2.SetBounds(kPreviewLeft, kPreviewTop, 200, 200);
  Image2.SetPicture(TBitmap(200, 200));
  TrackBar6.Orientation = trVertical;
  TrackBar6.SetBounds(kPreviewLeft + 204, kPreviewTop, 20, 200);
  // The scale runs backwards: the zoom is 125 less the position. Position 25 is 100 % and position
  // 100 is 25 %, so the source window's side, 20000 / zoom, goes from 200 to 800 pixels.
  TrackBar6.SetRange(25, 100);
  TrackBar6.SetPosition(25);
  TrackBar6.Frequency = 10;
  TrackBar6.TickStyle = tsNone;
  TrackBar6.SetHint("100%");
  TrackBar6.SetCursor(crHandPoint);
  TrackBar6.SetShowHint(true);
  TrackBar6.OnChange = [this] { TrackBar6Change(); };
  // Like the parameter sliders below, it hands a focus on to Go_Button.
  TrackBar6.TabStop = false;
  TrackBar6.OnEnter = [this] { TrackBar6Enter(); };
  TrackBar6.OnExit = [this] { TrackBar6Exit(); };
  Image2.OnMouseDown = [this](TMouseButton, TShiftState, int x, int y) { Image2MouseDown(x, y); };
  Image2.OnMouseMove = [this](TShiftState, int x, int y) { Image2MouseMove(x, y); };
  Image2.OnMouseUp = [this](TMouseButton, TShiftState, int, int) { Image2MouseUp(); };
  for (int slot = 0; slot < ParamSlotCount; ++slot) {
    const int top = kSlotTop + slot * kSlotStep;
    TLabel& caption = CaptionLabel(slot);
    caption.SetBounds(242, top, 200, 15);
    LightText(caption);
    caption.OnDblClick = [this, slot] { ResetSlot(slot); };
    caption.SetShowHint(true);
    TLabel& value = ValueLabel(slot);
    value.SetBounds(470, top, 30, 15);
    LightText(value, -12, fsBold);
    TTrackBar& slider = Slider(slot);
    slider.SetBounds(236, top + 15, 264, 28);
    slider.PageSize = 1;
    slider.SetRange(0, slot == 2 ? 100 : 255);
    slider.Frequency = 5;
    slider.OnChange = [this, slot] { SliderChange(slot); };
    // The focus a slider gets goes on to Go_Button; were the sliders tab
    // stops, Tab would go there too and never reach the options below.
    slider.TabStop = false;
    slider.OnEnter = [this] { Go_Button.SetFocus(); };
    slider.OnMouseUp = [this](TMouseButton, TShiftState, int, int) { TBMouseUp(); };
  }
  // The second press of a quick pair arrives as a double-click, so both events are connected and a
  // rapid second press counts like the first.
  Label6.OnClick = [this] { MaxClick(1); };
  Label6.OnDblClick = [this] { MaxClick(1); };
  Label7.OnClick = [this] { MaxClick(2); };
  Label7.OnDblClick = [this] { MaxClick(2); };
  // Only the size matters here; ApplyEffectLayout moves the arrow beside the value label of the
  // slot that has a maximum, and shows it.
  Image4.SetBounds(459, 0, 10, 8);
  Image4.SetCursor(crHandPoint);
  Image4.OnClick = [this] { Image4Click(); };
  Image4.Hide();

  // Finishing options: a box and its clickable label per line.
  const int optionsTop = kBar + 290;
  // The members are references, so the loop below works on the panel's own controls. The lines'
  // tops are 316, 344, 372 and 400, and each label is 136 wide from 32 on, which ends it at 168,
  // two pixels before the controls at 170.
  struct Option {
    TCheckBox& box;
    TLabel& label;
    const char* caption;
    int line;
  };
  for (const Option& o : {Option{CheckBox2, Label11, "Soften edges", 0}, Option{CheckBox3, Label12, "Texture 1  ", 1},
                          Option{CheckBox1, Label13, "Add frame", 2}, Option{CheckBox4, Label14, "Add text", 3}}) {
    const int top = optionsTop + o.line * 28;
    o.box.SetBounds(kPreviewLeft, top, 17, 17);
    o.label.SetBounds(kPreviewLeft + 22, top + 1, kOptionControls - kPreviewLeft - 24, 15);
    o.label.SetCaption(o.caption);
    o.label.SetCursor(crHandPoint);
    LightText(o.label);
  }
  CheckBox2.OnClick = [this] { CheckBox2Click(); };
  CheckBox3.OnClick = [this] { CheckBox3Click(); };
  Label11.OnClick = [this] { CheckBox2.SetChecked(!CheckBox2.Checked()); };
  Label12.OnClick = [this] { CheckBox3.SetChecked(!CheckBox3.Checked()); };
  Label13.OnClick = [this] { CheckBox1.SetChecked(!CheckBox1.Checked()); };
  Label14.OnClick = [this] { CheckBox4.SetChecked(!CheckBox4.Checked()); };
  ComboBox2.SetItems({"Light", "Normal", "Strong"});
  ComboBox2.SetItemIndex(0);
  // Wide enough for the longest strength ("Нормална текстура") and its arrow.
  ComboBox2.SetBounds(kOptionControls, optionsTop + 28 - 3, 144, 22);
  // CheckBox3Click enables the strength together with the texture box, which starts unticked.
  ComboBox2.SetEnabled(false);
  ComboBox2.OnChange = [this] { ComboBox2Change(); };
  // The arrows alone: the texture label carries the tile's number.
  UpDown1.SetBounds(kOptionControls + 150, optionsTop + 28 - 3, 34, 22);
  UpDown1.Orientation = udHorizontal;
  // Positions 0 to 9 are the tile numbers the code uses; SetTextureLabel shows them as 1 to 10.
  UpDown1.SetRange(0, 9);
  UpDown1.OnClick = [this](TUDBtnType) { UpDown1Click(); };
  UpDown1.OnMouseUp = [this](TMouseButton, TShiftState, int, int) { UpDown1MouseUp(); };
  Button2.SetCaption("...");
  Button2.SetBounds(kOptionControls, optionsTop + 2 * 28 - 3, 30, 22);
  Button2.OnClick = [this] { Button2Click(); };
  Button3.SetCaption("...");
  Button3.SetBounds(kOptionControls, optionsTop + 3 * 28 - 3, 30, 22);
  Button3.OnClick = [this] { Button3Click(); };
  CheckBox5.SetCaption("Use custom brush");
  // Kept as a hidden mark: spSkinButton1Click ticks it once a brush has been loaded,
  // spSkinButton2Click clears it, and CustomBrushChosen reports it.
  CheckBox5.Hide();
  spSkinButton1.SetCaption("Load custom brush");
  spSkinButton1.SetBounds(442, optionsTop - 1, kBrushButtonWidth, kBrushButtonHeight);
  spSkinButton1.OnClick = [this] { spSkinButton1Click(); };
  spSkinButton1.Hide();
  spSkinButton2.SetCaption("Reset brush");
  spSkinButton2.SetBounds(442, optionsTop + 27, kBrushButtonWidth, kBrushButtonHeight);
  for (TButton* button : {&spSkinButton1, &spSkinButton2}) {
    TFont font = button->Font();
    font.Name = "Arial";
    font.Height = -11;
    button->SetFont(font);
  }
  spSkinButton2.OnClick = [this] { spSkinButton2Click(); };
  spSkinButton2.Hide();
  CheckBox6.SetCaption("X 2");
  CheckBox6.SetBounds(442, optionsTop + 56, 60, 17);
  LightText(CheckBox6);
  CheckBox6.OnClick = [this] { CheckBox6Click(); };
  CheckBox6.Hide();
  Button4.SetCaption("Manual brush");
  Button4.SetBounds(242, kBar + 384, 130, 26);
  Button4.OnClick = [this] { Button4Click(); };

  SpeedButton1.SetCaption("Draw");
  SpeedButton1.SetBounds(kPreviewLeft, kBar + 420, 200, 44);
  SpeedButton1.OnClick = [this] { SpeedButton1Click(); };
  // The picture lies over the button and gets the clicks made on it, so it has to start Draw
  // itself.
  Image1.SetBounds(kPreviewLeft + 8, kBar + 428, kIconSide, kIconSide);
  Image1.OnClick = [this] { SpeedButton1Click(); };
  Label3.SetCaption(build_settings::WebHost);
  Label3.SetBounds(242, kBar + 436, 120, 15);
  LightText(Label3, -12, fsUnderline);
  Label3.SetCursor(crHandPoint);
  Label3.SetHint("Go to Artimorphica homepage");
  Label3.SetShowHint(true);
  Label3.OnClick = [this] { Label3Click(); };
  // All four start in the top left corner; FormResize moves them to the bottom corners of the
  // client area.
  for (TImage* image : {&Image10, &Image11, &Image6, &Image7}) {
    image->SetBounds(0, 0, kIconSide, kIconSide);
    image->SetCursor(crHandPoint);
  }
  // Each pair of pictures shows one at a time: entering the normal one brings up the hover one,
  // and leaving the hover one brings the normal one back. A click that hides or moves the panel
  // may bring no leave event, so the click handlers set the pair back themselves.
  Image11.OnMouseEnter = [this] {
    Image10.Show();
    Image11.Hide();
  };
  Image10.OnMouseLeave = [this] {
    Image11.Show();
    Image10.Hide();
  };
  Image10.OnClick = [this] { Image10Click(); };
  Image11.OnClick = [this] { Image10Click(); };
  Image10.SetHint("Scripts");
  Image10.SetShowHint(true);
  Image10.Hide();
  Image6.OnMouseEnter = [this] {
    Image7.Show();
    Image6.Hide();
  };
  Image7.OnMouseLeave = [this] {
    Image6.Show();
    Image7.Hide();
  };
  Image7.OnClick = [this] { Image7Click(); };
  Image6.OnClick = [this] { Image7Click(); };
  Image7.SetShowHint(true);
  ShowOwnHints();
  Image7.Hide();
  // Top 600 lies under the client height of 539. Since the sliders and the zoom hand their focus
  // to this button, pressing it has to do the same as Draw.
  Go_Button.SetBounds(0, 600, 75, 25);  // below the visible client area
  Go_Button.OnClick = [this] { Button6Click(); };
  Panel1.SetAlign(alClient);
  Panel1.BevelOuter = bvNone;
  // This panel's visibility is the record of the collapse: Collapsed, Expand and the width changes
  // all ask it.
  Panel1.Hide();
  Image8.SetAlign(alClient);
  Image8.SetStretch(true);
  Image8.OnMouseEnter = [this] { Image8MouseEnter(); };

  // An interval of 0 leaves the preview timer at rest, and setting another arms it. Timer2 is
  // switched by its Enabled state instead.
  Timer1.SetInterval(0);
  Timer1.SetOnTimer([this] { Timer1Timer(); });
  Timer2.SetEnabled(false);
  Timer2.SetInterval(500);
  Timer2.SetOnTimer([this] { Timer2Timer(); });
  FormResize();
}

// Sets the starting state, then loads the pictures, fills the default tables and runs
// Resetparameters1Click. The tables come before the reset so that they are filled by the time it
// runs.
void TForm4::FormCreate() {
  PanelSnapshot = TBitmap(1, 1);
  PanelDocked = false;
  RenderingEffect = 0;
  PreviewZoom = 100;
  Image2.Picture().Fill(clWhite);
  Image2.Canvas().Pen.Style = psSolid;
  Image2.Canvas().Pen.Width = 1;
  Image2.SetCursor(3);
  CurrentEffect = 0;
  CloseRequested = false;
  PreviewBitmap = TBitmap(200, 200);
  PreviewPanX = PreviewPanY = 0;
  PreviewDragX = PreviewDragY = 0;
  PreviewPanning = false;
  // The small pictures; a panel without them still works.
  try {
    // The pictures load in one series, so the first that fails leaves those after it empty as
    // well. PanelPicture checks for an empty Image1 for that reason. Errors other than
    // EInvalidGraphic pass on to the caller.
    ArtworkStore& store = program_.Artwork();
    Image6.SetPicture(IconPicture(store, CollapseIcon));
    Image7.SetPicture(IconPicture(store, CollapseHover));
    Image11.SetPicture(IconPicture(store, Script));
    Image10.SetPicture(IconPicture(store, ScriptHover));
    Image4.SetPicture(IconPicture(store, MaxArrow, 10, 8));
    Image1.SetPicture(IconPicture(store, Draw));
  } catch (const EInvalidGraphic& e) {
    program_.App.HandleException(e);
  }
  for (int e = 0; e < pe::Count(); ++e)
    for (int s = 0; s < ParamSlotCount; ++s) {
      // The parameter tables hold 35 effects of 35 values each and are indexed unchecked, so the
      // number of effects must not go above 35 unless they grow too.
      DefaultEffectParams[e][s] = pe::Default(e, s);
      EffectParamCaptions[e][s] = pe::Caption(e, s);
    }
  StyleChanged();
  ListBox1.SetItemIndex(1);
  Resetparameters1Click();
  // A silent run keeps the position it has; otherwise the panel goes to the screen's middle. On a
  // screen 1920 wide a panel of 508 gets its left edge at 960 - 254 = 706.
  if (!program_.Silent()) {
    const TScreen& screen = program_.App.Screen();
    SetBounds(screen.Width / 2 - Width() / 2, screen.Height / 2 - Height() / 2, Width(), Height());
  }
  FirstActivation = true;
}

// Searching backwards from position 0 can match only at the start, so this tests for a name that
// begins with "Charcoal", whatever follows it.
bool TForm4::CharcoalStyle() const { return program_.MainWindow().AppliedStyleName().rfind("Charcoal", 0) == 0; }

// FormShow calls this at each showing, so a style changed while the panel was hidden is taken up
// then.
void TForm4::StyleChanged() {
  const bool charcoal = CharcoalStyle();
  // The arrows stand at the end of the box, below the menu bar.
  for (TImage* arrow : {&Image5, &Image3, &Image9}) arrow->SetBounds(431, kBar + 14, 17, 19);
  // The box keeps a field and a text colour of its own in every style.
  Edit1.SetColor(charcoal ? RGB(35, 35, 35) : clWhite);
  TFont font = Edit1.Font();
  font.Name = "Arial";
  font.Height = -12;
  font.Color = charcoal ? clWhite : clBlack;
  Edit1.SetFont(font);
  ListBox1.SetColor(ListPaletteOf(program_.MainWindow().AppliedStyleName()).Row);
  ListBox1.Invalidate();
}

// Both pictures of a pair get the same place, so the pointer stays on the picture when one
// replaces the other: collapse at the bottom right, scripts at the bottom left.
void TForm4::FormResize() {
  const int cw = ClientWidth(), ch = ClientHeight();
  Image6.SetBounds(cw - kIconSide, ch - kIconSide, kIconSide, kIconSide);
  Image7.SetBounds(cw - kIconSide, ch - kIconSide, kIconSide, kIconSide);
  Image10.SetBounds(0, ch - kIconSide, kIconSide, kIconSide);
  Image11.SetBounds(0, ch - kIconSide, kIconSide, kIconSide);
}

// ------------------------------------------------------- activation, show

void TForm4::FirstActivationSteps() {
  // FormActivate and FormShow both come here, whichever is first. The flag goes down before the
  // work starts, so a second call made meanwhile does not repeat it.
  FirstActivation = false;
  CopyPaperTile();
  const int sourceWidth = program_.MainWindow().SourcePicture().Width();
  // Centres the 200-pixel window across the source: a width of 800 gives 300, and 200 or less
  // gives 0.
  PreviewPanX = sourceWidth < 201 ? 0 : sourceWidth / 2 - 100;
  ShowRawWindow(199);
  TCanvas& canvas = Image2.Canvas();
  canvas.Pen.Color = clBlack;
  canvas.Pen.Width = 4;
  canvas.MoveTo(0, 0);
  canvas.LineTo(199, 0);
  canvas.LineTo(199, 199);
  canvas.LineTo(0, 199);
  canvas.LineTo(0, 0);
  // The canvas keeps its pen, so the width of 4 used for this frame is taken back at once.
  canvas.Pen.Width = 1;
  Image2.PictureChanged();
  LoadPaperTextures(program_.Context());
  SetAlphaBlendValue(255);
}

// A stored -1 means nothing has been chosen yet and becomes the first entry. Reading the controls
// back leaves fields and controls agreed. The tile is set before FirstActivationSteps, whose
// CopyPaperTile reads it from UpDown1.
void TForm4::FormActivate() {
  UpDown1.SetPosition(TextureNumber == -1 ? 0 : TextureNumber);
  ComboBox2.SetItemIndex(TextureStrength == -1 ? 0 : TextureStrength);
  TextureNumber = UpDown1.Position();
  TextureStrength = ComboBox2.ItemIndex();
  SetTextureLabel();
  if (FirstActivation) FirstActivationSteps();
  BringToFront();
}

// The upper limit is applied first and 0 last, so a source smaller than the window ends at 0 and
// not below it. With a window of 200, a source 800 wide allows offsets up to 600; one 150 wide
// gives the limit -50, which becomes 0. PreviewWindowWidth and PreviewWindowHeight must be current
// when this is called.
void TForm4::KeepPreviewWindowInside() {
  const TBitmap& source = program_.MainWindow().SourcePicture();
  PreviewPanX = std::max(std::min(PreviewPanX, source.Width() - PreviewWindowWidth), 0);
  PreviewPanY = std::max(std::min(PreviewPanY, source.Height() - PreviewWindowHeight), 0);
}

// Copies source pixels one to one, whatever the zoom, three bytes each. The target starts at row
// and column 1, which leaves the first ones to the frame, and the size is cut to what the source
// holds right of and below the pan offset. A source 150 wide thus fills 150 columns even when 198
// are asked for.
void TForm4::ShowRawWindow(int side) {
  KeepPreviewWindowInside();
  const TBitmap& source = program_.MainWindow().SourcePicture();
  TBitmap& preview = Image2.Picture();
  const int w = std::min({side, source.Width() - PreviewPanX, preview.Width() - 1});
  const int h = std::min({side, source.Height() - PreviewPanY, preview.Height() - 1});
  for (int y = 0; y < h; ++y) {
    const uint8_t* from = source.ScanLine(PreviewPanY + y) + 3 * PreviewPanX;
    std::copy(from, from + 3 * std::max(w, 0), preview.ScanLine(1 + y) + 3);
  }
  Image2.PictureChanged();
}

void TForm4::FormShow() {
  // The window manager may never activate a tool window: the first showing
  // sets the panel up as well.
  if (FirstActivation) FirstActivationSteps();
  StyleChanged();
  const int screenHeight = program_.App.Screen().Height;
  // Leaves 600 pixels below the top edge: on a screen 768 high a top of 300 becomes 168. On a
  // screen under 600 high the top is 0, so the menu bar stays reachable.
  if (Top() + 600 > screenHeight) SetTop(std::max(screenHeight - 600, 0));
  program_.MainWindow().BringMainWindowForward();
  program_.App.ProcessMessages();
  // While the manual brush is in use the preview picture is left as it is, neither overwritten
  // with the raw window nor followed by a preview, unless the chosen effect needs pictures of
  // equal size.
  const bool raw = !(program_.Context().ManualBrushActive() && !pe::NeedsEqualSizes(CurrentEffect));
  if (raw) ShowRawWindow(198);
  Go_Button.SetFocus();
  program_.App.ProcessMessages();
  if (ListBox1.ItemIndex() == -1) ListBox1.SetItemIndex(1);
  // The pictures may have come to differ in size since the last showing. The list and the box then
  // both move to the finishing options alone, so the selected row and the chosen effect stay
  // together.
  if (RowRefused(ListBox1.ItemIndex())) {
    ListBox1.SetItemIndex(NoEffectRow());
    ChangeBox(NoEffectRow());
  }
  // A timer that fires while the panel is hidden is spent without a preview, so each showing arms
  // a new one.
  if (raw) Timer1.SetInterval(500);
}

// Takes back only the docked mark. Whether the thumbnail is up is a separate matter, told by
// Panel1, which Image7Click shows and Image8MouseEnter hides.
void TForm4::RaiseUndocked() {
  BringToFront();
  PanelDocked = false;
}

void TForm4::ShowRestored() {
  Show();
  Repaint();
  if (Panel1.Visible()) Image8MouseEnter();
}

void TForm4::FitToTexts() {
  // The commands on the bar stay on it: the panel widens for them.
  plainWidth_ = std::max(kClientWidth, ItemsWidth(MenuBar1) + 4);
  FitListToRows();
  // The view sets a caption a few per cent wider than the canvas measures
  // it: the manual brush's long translations ("Manuaalinen sivellin") get room.
  Button4.SetWidth(std::max(150, WidthForCaption(Button4)));
  // A collapsed panel keeps the thumbnail's size; Image8MouseEnter works out the width from the
  // new texts when it restores the window.
  if (!Panel1.Visible()) SetClientWidth(WidthFor(CurrentEffect));
}

// For an effect with brush buttons of 83 pixels this gives 83 + 447 = 530, five more than their
// right edge at 442 + 83 = 525; without them it is the plain width, at least 502.
int TForm4::WidthFor(int effect) const {
  return pe::ShowsBrushButtons(effect) ? std::max(plainWidth_, spSkinButton1.Width() + 447) : plainWidth_;
}

void TForm4::ShowOwnHints() {
  for (int slot = 0; slot < ParamSlotCount; ++slot)
    CaptionLabel(slot).SetHint(Tr("Double-click: back to the default value"));
  Image7.SetHint(Tr("Collapse into a thumbnail"));
}

void TForm4::ShowChosenEffectTexts() {
  ShowOwnHints();
  FitToTexts();
  Edit1Change();
  const int row = ListBox1.ItemIndex();
  if (row >= 0) Edit1.SetText(ListBox1.Items()[row]);
}

// Hiding and showing again runs FormShow, which refreshes the colours, checks the selected row and
// arms a new preview.
void TForm4::ReactivateIfShown() {
  if (!Visible()) return;
  Hide();
  Show();
}

// ------------------------------------------------------------ Draw, close

void TForm4::SpeedButton1Click() {
  // With the batch dialog open, Draw only closes the panel and starts no run; the choices stay in
  // the controls, where the driver methods read them.
  if (program_.BatchShown()) {
    Close();
    return;
  }
  // The request ends a preview still rendering and keeps Timer1Timer from starting another. The
  // full-size run is left to the main window, which is armed before the panel hides.
  program_.Context().SetStopRequested(true);
  MainWindowLink& main = program_.MainWindow();
  main.ArmRun(400);
  CloseList();
  Hide();
  main.ActivateMainWindow();
}

// While an effect is running the close is put off: the effect is asked to stop and Timer2 makes
// the close half a second later, outside this message. An idle panel closes at once.
void TForm4::CloseMessage() {
  if (program_.Context().Busy()) {
    program_.Context().SetStopRequested(true);
    CloseRequested = true;
    Timer2.SetInterval(500);
    Timer2.SetEnabled(true);
    return;
  }
  Close();
}

void TForm4::Timer2Timer() {
  Timer2.SetEnabled(false);
  if (CloseRequested) {
    // The flag goes down before Close, so nothing the closing sets off finds the request still
    // pending.
    CloseRequested = false;
    Close();
  }
  CloseRequested = false;
}

void TForm4::FormClose() {
  CloseList();
  if (ScriptWindowLink* scripts = program_.ScriptWindow()) scripts->CloseWithPanel();
  // Only effects marked for it are stopped. Effect 0 shares its number with NothingRendering, so
  // this test takes its preview for none.
  if (RenderingEffect != NothingRendering && pe::StopsWhenPanelCloses(RenderingEffect))
    program_.Context().SetStopRequested(true);
}

void TForm4::Label3Click() {
  program_.App.GetServices().Browser->OpenUrl(HomePage);
  Close();
}

void TForm4::OnMove() {
  ScriptWindowLink* scripts = program_.ScriptWindow();
  // Only a move of the active panel takes the script window along; the steps of a collapse made
  // while another window is active leave it where it is.
  if (!Active() || !scripts) return;
  scripts->DockLeftOf(Left(), Top());
}

void TForm4::Image10Click() {
  Image11.Show();
  Image10.Hide();
  program_.MainWindow().OpenEffectPanel();
  if (ScriptWindowLink* scripts = program_.ScriptWindow()) scripts->ShowBesidePanel();
}

// -------------------------------------------------------- collapse, restore

TBitmap TForm4::PanelPicture() {
  TBitmap picture(std::max(Width(), 1), std::max(Height(), 1));
  picture.Fill(Color());
  TCanvas& canvas = picture.Canvas();
  // The picture covers the whole window, frame included, while control positions count from the
  // client area. Half the frame's width is the side border, and what remains of its height is the
  // title and top border: a frame of 6 by 29 gives dx 3 and dy 26.
  const int dx = FrameWidth() / 2, dy = FrameHeight() - FrameWidth() / 2;
  // The panel as it shows on screen; without a window system its
  // background with the preview and the Draw button where they sit.
  TBitmap shown;
  if (HasApplication() && Application().Views() && Application().Views()->Snapshot(*this, shown)) {
    canvas.Draw(dx, dy, shown);
    return picture;
  }
  canvas.Draw(Image2.Left() + dx, Image2.Top() + dy, Image2.Picture());
  canvas.Brush.Color = RGB(96, 96, 96);
  canvas.FillRect(
      Bounds(SpeedButton1.Left() + dx, SpeedButton1.Top() + dy, SpeedButton1.Width(), SpeedButton1.Height()));
  if (!Image1.Picture().Empty()) canvas.Draw(Image1.Left() + dx, Image1.Top() + dy, Image1.Picture());
  return picture;
}

// Worked out from the layout and not from the present bounds, which may be the thumbnail's.
// Without brush buttons it is the plain width, at least 502, by 539, plus the border.
TSize TForm4::WholeSize() const {
  // In the frame of the panel's border, whatever the border is now.
  return TSize{WidthFor(CurrentEffect) + FrameWidthOf(bsSingle), kClientHeight + FrameHeightOf(bsSingle)};
}

// Notes the bounds and the picture, lays Panel1 over the controls, and shrinks the borderless
// window in 90 steps to an 80 x 80 thumbnail beside the main window's corner. Image8MouseEnter
// runs the same path backwards from the values kept here.
void TForm4::Image7Click() {
  // Collapsed already (the finishing pass of each step of a script), the
  // panel keeps what it knew of itself whole: its bounds now are the
  // thumbnail's.
  if (!Panel1.Visible()) {
    const TSize whole = WholeSize();
    PanelRestoreBounds = Bounds(Left(), Top(), whole.cx, whole.cy);
    // Has to be taken before the border goes and Panel1 covers the controls, or the snapshot would
    // show the cover.
    PanelSnapshot = PanelPicture();
  }
  PanelDocked = true;
  CloseList();
  TBitmap thumbnail(80, 80);
  ResampleBilinear16(PanelSnapshot, thumbnail);
  // The animation stretches the full picture, which stays sharp at the larger sizes; the 80 x 80
  // copy replaces it once the window has reached that size.
  Image8.SetPicture(PanelSnapshot);
  SetBorderStyle(bsNone);
  MenuBar1.Hide();
  Panel1.BringToFront();
  Panel1.Show();
  const TPoint home = program_.MainWindow().MainWindowOrigin();
  const int homeLeft = home.X + 11, homeTop = home.Y + 112;
  // From 105 down to 16 there are 89 steps. At n = 105 the offset is the whole distance, so the
  // window starts where it stands; at 16 it is 0. With Left at 545 and homeLeft at 100, a step is
  // 5 pixels.
  const double stepX = (Left() - homeLeft) / 89.0, stepY = (Top() - homeTop) / 89.0;
  for (int n = 105; n >= 16; --n) {
    // The window is a square of 5 n pixels, from 525 down to 80, the thumbnail's size.
    SetBounds(homeLeft + static_cast<int>(std::floor((n - 16) * stepX)),
              homeTop + static_cast<int>(std::floor((n - 16) * stepY)), 5 * n, 5 * n);
    SetAlphaBlendValue((n - 45) / 2 + 180);
    Panel1.Refresh();
  }
  SetAlphaBlend(true);
  SetAlphaBlendValue(180);
  Image8.SetPicture(std::move(thumbnail));
  SetBounds(homeLeft, homeTop, Width(), Height());
  // The window has shrunk away from under the pointer, so the hover picture is set back here and
  // not left to a leave event.
  Image6.Show();
  Image7.Hide();
}

// Restores the panel when the pointer enters the thumbnail, growing the stretched snapshot to 525
// pixels before the real controls appear. Expand and ShowRestored call it as well, and only while
// Panel1 is up.
void TForm4::Image8MouseEnter() {
  Image8.SetPicture(PanelSnapshot);
  const TPoint home = program_.MainWindow().MainWindowOrigin();
  const int homeLeft = home.X + 11, homeTop = home.Y + 112;
  const double stepX = (PanelRestoreBounds.Left - homeLeft) / 89.0;
  const double stepY = (PanelRestoreBounds.Top - homeTop) / 89.0;
  Panel1.BringToFront();
  Panel1.Show();
  for (int i = 16; i <= 105; ++i) {
    SetBounds(homeLeft + static_cast<int>(std::floor((i - 16) * stepX)),
              homeTop + static_cast<int>(std::floor((i - 16) * stepY)), 5 * i, 5 * i);
    // The opacity climbs with the size: 30 + 180 = 210 at i = 16, and 75 + 180 = 255, fully
    // opaque, at i = 105.
    SetAlphaBlendValue((i + 45) / 2 + 180);
    Panel1.Refresh();
  }
  SetBorderStyle(bsSingle);
  MenuBar1.Show();
  Panel1.Hide();
  // A size too small for what the panel holds would leave it without its
  // sliders and Draw, with nothing to bring them back.
  const TSize whole = WholeSize();
  // The chosen effect may have changed while collapsed. If the panel was 508 wide and the new
  // effect's brush buttons need 530 plus a frame of 6, it comes back 536 wide. A remembered size
  // larger than needed is kept.
  const int width = std::max<int>(PanelRestoreBounds.Right - PanelRestoreBounds.Left, whole.cx);
  const int height = std::max<int>(PanelRestoreBounds.Bottom - PanelRestoreBounds.Top, whole.cy);
  SetBounds(PanelRestoreBounds.Left, PanelRestoreBounds.Top, width, height);
  SetAlphaBlend(false);
  SetAlphaBlendValue(255);
}

// ---------------------------------------------------------- the preview

void TForm4::Timer1Timer() {
  // One shot: each arming yields at most one preview.
  Timer1.SetInterval(0);
  // Rendering lets messages through, so the timer can fire inside a preview. Such a firing is only
  // noted, and one new preview follows however many there were.
  if (previewRunning_) {
    previewWanted_ = true;
    return;
  }
  RenderContext& ctx = program_.Context();
  // A preview refused here is dropped, not postponed: the interval is already 0, so something must
  // arm the timer again. This covers a drag in progress, a running effect, a hidden panel and a
  // pending stop request.
  if (program_.App.Screen().LeftButtonDown || ctx.Busy() || !Visible() || ctx.StopRequested()) return;
  if (program_.Run.Finalizing) program_.Run.Finalizing = false;
  // An effect that keeps its run state leaves its number here after its preview; until that is
  // reset through SetRenderingEffectNumber, no other preview starts.
  if (RenderingEffect != NothingRendering) return;
  RenderingEffect = CurrentEffect;
  // The text dialog's flag that its caption is drawn on the result stays as
  // it is: the dialog needs it to take the caption away again.
  previewRunning_ = true;
  previewWanted_ = false;
  try {
    RenderPreview();
  } catch (...) {
    // Left standing, the flag would make each later firing take a preview for running and do
    // nothing but note itself.
    previewRunning_ = false;
    throw;
  }
  previewRunning_ = false;
  // A change made while it rendered stopped it; show that change too.
  if (previewWanted_) {
    previewWanted_ = false;
    Timer1.SetInterval(100);
  }
}

TBitmap TForm4::CutPreviewWindow(const TBitmap& pane) const {
  // Beyond the picture's edges the window stays white.
  TBitmap crop(PreviewWindowWidth, PreviewWindowHeight);
  // The pan offset is kept inside the source, but the pane may be the result picture with another
  // size, so the overlap is worked out afresh. At offset 700 with a window of 200, a pane 800 wide
  // gives columns 700 to 799, which fill the left half of the crop.
  const int x0 = std::max(PreviewPanX, 0), y0 = std::max(PreviewPanY, 0);
  const int x1 = std::min(PreviewPanX + PreviewWindowWidth, pane.Width());
  const int y1 = std::min(PreviewPanY + PreviewWindowHeight, pane.Height());
  for (int y = y0; y < y1 && x0 < x1; ++y) {
    const uint8_t* from = pane.ScanLine(y) + 3 * x0;
    std::copy(from, from + 3 * (x1 - x0), crop.ScanLine(y - PreviewPanY) + 3 * (x0 - PreviewPanX));
  }
  return crop;
}

void TForm4::StretchRawWindow(const TBitmap& crop) {
  // The right and bottom edges of the rectangle are not included, so pixels 1 to 198 are filled
  // and the outline at 0 and 199 stays.
  Image2.Canvas().StretchDraw(Rect(1, 1, 199, 199), crop);
  Image2.PictureChanged();
}

namespace {

// A one-pixel closed outline through the four corners.
void Outline(TCanvas& canvas, int first, int last) {
  canvas.MoveTo(first, first);
  canvas.LineTo(last, first);
  canvas.LineTo(last, last);
  canvas.LineTo(first, last);
  canvas.LineTo(first, first);
}

}  // namespace

// Shows the raw window first, then lets the chosen effect render the same crop into PreviewBitmap
// and puts that in its place. Messages are handled between the steps, so input can change the
// panel's state while this runs; previewRunning_ keeps a second preview out.
void TForm4::RenderPreview() {
  RenderContext& ctx = program_.Context();
  MainWindowLink& main = program_.MainWindow();
  TCanvas& canvas = Image2.Canvas();
  canvas.Brush.Color = clWhite;
  // The division rounds down: zoom 100 gives 200, 50 gives 400 and 30 gives 666. The size comes
  // before the clamp and the cut, which both use it.
  PreviewWindowWidth = PreviewWindowHeight = 20000 / PreviewZoom;
  KeepPreviewWindowInside();
  TBitmap crop = CutPreviewWindow(main.SourcePicture());

  // The raw window at once, while the effect renders.
  StretchRawWindow(crop);
  PreviewBitmap = TBitmap(1, 1);
  program_.App.ProcessMessages();
  PreviewBitmap = TBitmap(crop.Width(), crop.Height());
  program_.App.ProcessMessages();
  canvas.Pen.Color = clBlack;
  canvas.Pen.Width = 1;
  Outline(canvas, 0, 199);
  Image2.PictureChanged();
  Image2.Refresh();
  program_.App.ProcessMessages();

  // The merge needs pictures of one width; otherwise the options alone.
  if (pe::NeedsEqualSizes(CurrentEffect) && main.SourcePicture().Width() != main.ResultPicture().Width())
    CurrentEffect = NoFilterEffect;
  // Runs after a possible switch to the finishing options, so the sliders shown belong to the
  // effect that is about to render.
  ApplyEffectLayout();
  // Held in a local because the chosen effect can change while the preview handles messages;
  // ShowRendering must finish the picture for the effect that was rendered.
  const int effect = CurrentEffect;
  const EffectDescriptor& descriptor = EffectByNumber(effect);
  if (descriptor.PreviewExtras.SetsBusy) ctx.SetBusy(true);
  // Such an effect works on what is in its target already, so it gets the result picture's part at
  // the same offset.
  if (descriptor.PreviewExtras.StartsFromResult) PreviewBitmap = CutPreviewWindow(main.ResultPicture());
  descriptor.Preview(ctx, crop, PreviewBitmap);
  if (!descriptor.PreviewExtras.KeepsRunState) {
    ctx.SetBusy(false);
    RenderingEffect = NothingRendering;
  }
  ShowRendering(effect);
}

void TForm4::ShowRendering(int effect) {
  TBitmap& picture = Image2.Picture();
  picture.SetSize(200, 200);
  if (PreviewZoom == 100) {
    // At 100 % the pixels are copied unscaled, columns and rows 1 to 197. The two outlines drawn
    // below cover 0, 1, 198 and 199, so no gap is left. At other zooms the rendering is brought to
    // 200 x 200 and sharpened.
    picture.Canvas().CopyRect(Rect(1, 1, 198, 198), PreviewBitmap.Canvas(), Rect(1, 1, 198, 198));
  } else {
    TBitmap shown(200, 200);
    PreviewBitmap.SetPixelFormat(pf24bit);
    ResampleBilinear15(PreviewBitmap, shown);
    SharpenBitmap(shown);
    picture.Assign(shown);
  }
  if (pe::SoftensShownPreview(effect)) SoftenBitmap(picture);
  TCanvas& canvas = Image2.Canvas();
  canvas.Pen.Color = clBlack;
  canvas.Pen.Width = 1;
  Outline(canvas, 1, 198);
  Outline(canvas, 0, 199);
  Image2.PictureChanged();
}

// ------------------------------------------------------------ pan, zoom

void TForm4::Image2MouseDown(int x, int y) {
  // The timer is disabled but keeps its interval, so the pan steps can go on extending the wait;
  // Image2MouseUp lets it run again. The stop request ends a preview of the old position.
  Timer1.SetEnabled(false);
  program_.Context().SetStopRequested(true);
  PreviewPanning = true;
  PreviewDragX = x;
  PreviewDragY = y;
  PreviewZoom = 125 - TrackBar6.Position();
}

void TForm4::Image2MouseMove(int x, int y) {
  if (PreviewPanning) PanStep(x, y);
}

void TForm4::PanStep(int x, int y) {
  // A distance on the preview is divided by the zoom to get source pixels: at 50 % a drag of 10 to
  // the right moves the window 20 to the left, and the picture follows the pointer.
  PreviewPanX -= (x - PreviewDragX) * 100 / PreviewZoom;
  PreviewPanY -= (y - PreviewDragY) * 100 / PreviewZoom;
  PreviewPanX = std::max(PreviewPanX, 0);
  PreviewPanY = std::max(PreviewPanY, 0);
  PreviewWindowWidth = PreviewWindowHeight = 20000 / PreviewZoom;
  KeepPreviewWindowInside();
  StretchRawWindow(CutPreviewWindow(program_.MainWindow().SourcePicture()));
  // The next step counts from this point, so each movement is applied once.
  PreviewDragX = x;
  PreviewDragY = y;
  ReArmPreview(100, 500);
}

void TForm4::Image2MouseUp() {
  Timer1.SetEnabled(true);
  PreviewPanning = false;
  // A wait built up before or during the drag is cut to 700 ms when the button is released.
  if (Timer1.Interval() > 700) Timer1.SetInterval(700);
}

void TForm4::CentrePreviewWindow() {
  // Setting the position would otherwise run TrackBar6Change, with its hint, pan step and new
  // preview.
  zoomByCode_ = true;
  TrackBar6.SetPosition(25);
  zoomByCode_ = false;
  TrackBar6.SetHint("100%");
  PreviewZoom = 100;
  PreviewWindowWidth = PreviewWindowHeight = 200;
  PreviewDragX = PreviewDragY = 0;
  const TBitmap& source = program_.MainWindow().SourcePicture();
  // Each direction is centred by itself: a source of 800 x 150 gives the offsets 300 and 0.
  PreviewPanX = source.Width() > 200 ? source.Width() / 2 - 100 : 0;
  PreviewPanY = source.Height() > 200 ? source.Height() / 2 - 100 : 0;
}

// Unlike CentrePreviewWindow this leaves the zoom as it is and draws the raw window at once.
void TForm4::CentrePreviewPan() {
  PreviewDragX = PreviewDragY = 0;
  const TBitmap& source = program_.MainWindow().SourcePicture();
  PreviewPanX = source.Width() > 200 ? source.Width() / 2 - 100 : 0;
  PreviewPanY = source.Height() > 200 ? source.Height() / 2 - 100 : 0;
  PreviewWindowWidth = PreviewWindowHeight = 20000 / PreviewZoom;
  KeepPreviewWindowInside();
  StretchRawWindow(CutPreviewWindow(source));
}

void TForm4::TrackBar6Change() {
  if (zoomByCode_) return;
  PreviewZoom = 125 - TrackBar6.Position();
  const int side = 20000 / PreviewZoom;
  // Half the change in size goes to each side, so the middle of the view stays. Zooming from 100 %
  // to 50 % takes the side from 200 to 400 and moves both offsets by -100, before the clamp.
  PreviewPanX += (PreviewWindowWidth - side) / 2;
  PreviewPanY += (PreviewWindowHeight - side) / 2;
  // The drag point equals the point given to PanStep below, so the distance is 0 and that call
  // only clamps the window, redraws it and puts the preview off.
  PreviewDragX = PreviewDragY = 100;
  TrackBar6.SetHint(std::to_string(PreviewZoom) + "%");
  const TPoint anchor = ClientToScreen(TPoint{437, 500});
  program_.App.ActivateHint(TrackBar6, TPoint{anchor.X, program_.App.Screen().CursorPos.Y - 5});
  PreviewPanning = true;
  PanStep(100, 100);
  PreviewPanning = false;
  ReArmPreview(100, 700);
}

void TForm4::TrackBar6Enter() {
  // Passing the focus on leaves the keys with Go_Button, as for the parameter sliders. The request
  // then ends a preview at the old zoom.
  Go_Button.SetFocus();
  program_.Context().SetStopRequested(true);
  program_.App.ProcessMessages();
}

// Brings the controls into line with CurrentEffect: width, stored slider values, visible slots,
// brush buttons and the maximum arrow. The marks of the effect before are cleared first, and a
// number that is not valid leaves all slots hidden.
void TForm4::ApplyEffectLayout() {
  const int effect = CurrentEffect;
  if (!Panel1.Visible()) SetClientWidth(WidthFor(effect));
  CaptionLabel(0).Show();
  CaptionLabel(1).Show();
  Image4.Hide();
  ValueLabel(1).SetCursor(crDefault);
  ValueLabel(2).SetCursor(crDefault);
  if (pe::Valid(effect))
    for (int slot = 0; slot < ParamSlotCount; ++slot)
      if (pe::StoredSlot(effect, slot)) Slider(slot).SetPosition(EffectParams[effect][slot]);
  for (int slot = 0; slot < ParamSlotCount; ++slot) {
    const bool shown = pe::Valid(effect) && pe::ShowsSlot(effect, slot);
    Slider(slot).SetVisible(shown);
    CaptionLabel(slot).SetVisible(shown);
    ValueLabel(slot).SetVisible(shown);
  }
  spSkinButton1.SetVisible(pe::ShowsBrushButtons(effect));
  spSkinButton2.SetVisible(pe::ShowsBrushButtons(effect));
  if (pe::ShowsDoubleSize(effect)) CheckBox6.Show();
  if (const int slot = pe::MaxSlot(effect); slot >= 0) {
    TLabel& label = ValueLabel(slot);
    // From 100 on the value has three digits, so the arrow stands three pixels further left. An
    // effect with no maximum slot gives a negative number and skips this.
    Image4.SetBounds(Slider(slot).Position() < 100 ? 459 : 456, label.Top() - 8, Image4.Width(), Image4.Height());
    Image4.Show();
    label.SetCursor(crHandPoint);
  }
  if (pe::WhitePen(effect)) Image2.Canvas().Pen.Color = clWhite;
}

// ------------------------------------------------ finishing options, brush

void TForm4::ReArmPreview(int add, int cap) { Timer1.SetInterval(std::min(Timer1.Interval() + add, cap)); }

void TForm4::SetTextureLabel() {
  Label12.SetCaption(program_.Strings.TextureWord + " " + std::to_string(UpDown1.Position() + 1) + "  ");
}

void TForm4::CopyPaperTile() {
  SelectPaperTexture(program_.Artwork(), UpDown1.Position());
  SetTextureLabel();
}

void TForm4::CheckBox2Click() { ReArmPreview(100, 500); }

void TForm4::CheckBox3Click() {
  ComboBox2.SetEnabled(CheckBox3.Checked());
  ReArmPreview(100, 500);
}

void TForm4::ComboBox2Change() {
  // Choosing a strength means the texture is wanted, so its box is ticked too; the arrows in
  // UpDown1Click do the same.
  CheckBox3.SetChecked(true);
  TextureStrength = ComboBox2.ItemIndex();
  ReArmPreview(100, 500);
}

void TForm4::UpDown1Click() {
  CheckBox3.SetChecked(true);
  CopyPaperTile();
  // Stepping through tiles waits longer, up to 1500 ms, and the release in UpDown1MouseUp cuts
  // that to 700.
  ReArmPreview(500, 1500);
}

void TForm4::UpDown1MouseUp() {
  // The tile is stored on release; FormActivate puts this number back into the arrows.
  TextureNumber = UpDown1.Position();
  CopyPaperTile();
  ReArmPreview(100, 700);
}

void TForm4::Button2Click() {
  CheckBox1.SetChecked(true);
  // ShowModal returns when the dialog is closed, and showing the panel again arms a preview with
  // the colours chosen there.
  Hide();
  program_.Form5().ShowModal();
  Show();
}

void TForm4::Button3Click() {
  CheckBox4.SetChecked(true);
  TForm9& text = program_.Form9();
  // Under the batch dialog the text dialog is modal and the panel waits hidden; otherwise both
  // stay open side by side.
  if (program_.BatchShown()) {
    Hide();
    text.ShowModal();
    Show();
    return;
  }
  text.Show();
  text.BringToFront();
}

void TForm4::CheckBox6Click() {
  Go_Button.SetFocus();
  Timer1.SetInterval(500);
}

void TForm4::spSkinButton1Click() {
  MainWindowLink& main = program_.MainWindow();
  Hide();
  FileDialogOptions options;
  std::error_code error;
  const std::string brushFolder = main.CustomBrushFolder();
  // With the error code a folder that cannot be read throws nothing; the dialog simply gets no
  // starting folder.
  if (!brushFolder.empty() && std::filesystem::is_directory(brushFolder, error)) options.InitialDir = brushFolder;
  program_.Context().SetStopRequested(true);
  program_.App.ProcessMessages();
  options.Filter = "Image files (*.bmp, *.jpg, *.jpeg, *.png)|*.BMP;*.JPG;*.JPEG;*.PNG";
  TApplication& app = program_.App;
  // The panel comes back whether the picture loads or not.
  try {
    // Takes the stay-on-top state from the program's windows while the file dialog is open, so
    // none of them covers it; RestoreTopMosts gives it back.
    app.NormalizeTopMosts();
    const auto chosen = app.GetServices().Dialogs->OpenFile(options);
    app.RestoreTopMosts();
    if (chosen) {
      const TBitmap picture = LoadPicture(chosen->FileName);
      // The brush is a square with a margin around the picture; it must
      // stay within the pictures the program handles.
      const int64_t side = static_cast<int64_t>(std::max(picture.Width(), picture.Height())) * 142 / 100;
      if (side > MaxPictureRows)
        throw EInvalidGraphic("The brush picture \"" + chosen->FileName + "\" is too large: its brush would be " +
                              std::to_string(side) + " pixels square, more than " + std::to_string(MaxPictureRows) +
                              ".");
      const int s = static_cast<int>(side);
      TBitmap brush(s, s);
      brush.Fill(clWhite);
      brush.Canvas().Draw((s - picture.Width()) / 2, (s - picture.Height()) / 2, picture);
      // The stored brush is replaced only after the new one is complete, so a picture that fails
      // to load or is too large leaves the old brush and its mark as they were.
      program_.Artwork().Get(Artwork::CustomBrush) = std::move(brush);
      CheckBox5.SetChecked(true);
      Timer1.SetInterval(500);
      main.SetCustomBrushFolder(std::filesystem::path(chosen->FileName).parent_path().string() + "/");
    }
  } catch (const std::exception& error) {
    // The panel comes back first; the showing's preview would fire while
    // the stop request set above still holds (the error box runs no idle
    // moment to clear it), so it is armed afresh once the box is answered,
    // counting from then.
    Show();
    app.HandleException(error);
    Timer1.SetInterval(0);
    Timer1.SetInterval(500);
    return;
  }
  Show();
}

void TForm4::spSkinButton2Click() {
  program_.Context().SetStopRequested(true);
  program_.App.ProcessMessages();
  if (CheckBox5.Checked()) {
    // Only the mark is cleared; the bitmap stays in the artwork store. A preview is armed only if
    // a custom brush was in use, since otherwise nothing has changed.
    CheckBox5.SetChecked(false);
    Timer1.SetInterval(500);
  }
}
