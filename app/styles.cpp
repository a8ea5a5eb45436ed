/*
 * Switches the program between three visual styles and keeps the toolbar pictures, the panel's
 * arrow and the menu marks in step with the choice. SetUpStylePictures loads the pictures of the
 * three styles once and shows the first style's; ApplyStyle later only changes which are visible.
 * The menu marks that ApplyStyle sets are also what NextStyleNumber reads to find the following
 * style.
 */
#include "app/styles.h"

#include "app/main_window.h"
#include "app/program.h"
#include "app/small_forms.h"
#include "automation/automation_forms.h"
#include "panel/dialogs.h"
#include "panel/effect_panel.h"
#include "platform/core/errors.h"
#include "platform/graphics/codecs.h"

namespace {

// StyleByNumber picks entries by position, so the order has to follow the numbers 1, 2, 3.
constexpr VisualStyle kStyles[3] = {
    {1, "Charcoal Dark Slate", "charcoal"},
    {2, "Emerald Light Slate", "slate"},
    {3, "Obsidian", "obsidian"},
};

// Style 2 with the part "arrow" gives "/artwork/style-slate-arrow.png" below the resource
// directory.
std::string PicturePath(const VisualStyle& style, const char* part) {
  return ResourceDirectory() + "/artwork/style-" + style.PictureKey + "-" + part + ".png";
}

struct StylePictures {
  TImage* longReflection;
  TImage* shortReflection;
};

// Numbers other than 1 and 2 fall to the third pair, the same rule as in StyleByNumber.
StylePictures PicturesOf(TForm1& main, int number) {
  switch (number) {
    case 1: return {&main.Reflection1, &main.reflection2};
    case 2: return {&main.Reflection3, &main.Reflection4};
    default: return {&main.Reflection5, &main.Reflection6};
  }
}

// The toolbar's reflections and the panel's list arrow of the style shown,
// the other styles' hidden.
void ShowPicturesOf(TForm1& main, EffectPanelLink* panel, int number) {
  // Goes through the three styles rather than just the new one, so the pair shown before is hidden
  // without having to be remembered.
  for (const VisualStyle& style : kStyles) {
    const StylePictures p = PicturesOf(main, style.Number);
    const bool on = style.Number == number;
    for (TImage* image : {p.longReflection, p.shortReflection}) image->SetVisible(on);
  }
  if (panel) panel->ShowStyleArrow(number);
}

// The windows that stay in front of the main window.
constexpr const char* kOnTopForms[] = {"2", "4", "5", "6", "8", "9", "10", "11", "12", "13", "14"};

}  // namespace

const VisualStyle& StyleByNumber(int number) {
  return number == 1 ? kStyles[0] : number == 2 ? kStyles[1] : kStyles[2];
}

// Steps 1, 3, 2 and back to 1. It goes by the menu marks, not by SkinNumber, and gives 1 when
// neither of the two tested marks is set.
int NextStyleNumber(const TForm1& main) {
  if (main.Carbon1.Checked) return 3;
  if (main.Obsidian1.Checked) return 2;
  return 1;
}

void SetUpStylePictures(Program& program) {
  TForm1& main = program.Form1();
  EffectPanelLink* panel = program.EffectPanel();
  for (const VisualStyle& style : kStyles) {
    const StylePictures p = PicturesOf(main, style.Number);
    if (panel) panel->SetStyleArrow(style.Number, LoadPicture(PicturePath(style, "arrow")));
    p.longReflection->SetPicture(LoadPicture(PicturePath(style, "reflection-long")));
    p.longReflection->SetBounds(0, 17, p.longReflection->Picture().Width(), p.longReflection->Picture().Height());
    p.shortReflection->SetPicture(LoadPicture(PicturePath(style, "reflection-short")));
    // Placed from the panel's right edge: a client width of 1000 gives 1000 - 114 - 1 = 885.
    p.shortReflection->SetBounds(main.Panel1.ClientWidth() - 3 * 38 - 1, 16, p.shortReflection->Picture().Width(),
                                 p.shortReflection->Picture().Height());
    // Under the toolbar's icons.
    p.longReflection->SendToBack();
    p.shortReflection->SendToBack();
  }
  ShowPicturesOf(main, panel, 1);
}

void TForm1::ApplyStyle(int skinNumber) {
  const VisualStyle& style = StyleByNumber(skinNumber);
  if (TForm* sample = program_.FindForm("16")) sample->Hide();
  if (TForm4* panel = program_.Form4Ptr()) panel->Hide();
  // Takes the number from the style found, not from the argument, so a call with 7 stores 3.
  SkinNumber = style.Number;
  StyleName = style.Name;
  StyleService* styles = program_.App.GetServices().Styles;
  // A style that cannot be set is reported, and the method goes on: pictures, marks and SkinNumber
  // still follow the chosen style. Without a style service this step is left out.
  if (styles && !styles->SetStyle(style.Name))
    program_.App.HandleException(Exception("Style '" + std::string(style.Name) + "' not found"));
  ShowPicturesOf(*this, program_.EffectPanel(), style.Number);
  ShowToolbarArtwork(style.Number == 2);
  if (TForm4* panel = program_.Form4Ptr()) panel->StyleChanged();
  // Exactly one of the three marks is set afterwards. CollectSettings reads them too, to decide
  // which style number is saved.
  Carbon1.Checked = style.Number == 1;
  Slate1.Checked = style.Number == 2;
  Obsidian1.Checked = style.Number == 3;
  // The bar takes the new colour now, not at the next resize.
  PaintSplitBar();
  PaintBox1.Repaint();
  PaintBox2.Repaint();
  // The windows that stay in front of the main window keep doing so.
  for (const char* number : kOnTopForms)
    if (TForm* form = program_.FindForm(number)) form->SetFormStyle(fsStayOnTop);
}

void TForm1::NextStyle() { ApplyStyle(NextStyleNumber(*this)); }
