#include "platform/qt/qt_styled_colours.h"

#include <QApplication>
#include <algorithm>
#include <cstdlib>
#include <iterator>

#include "platform/qt/qt_convert.h"
#include "platform/ui/controls.h"

namespace {

// The windows are laid out in fixed greys; the visual style repaints them
// in its own colours, as a style repaints a form's face, so that every
// window looks like one program in each style. Faces take the style's
// window colour, the toolbar's darker grey its button colour (the
// toolbar's pictures are drawn on that colour in each style), text boxes
// its field colour, and grey or black text the style's text colour.
// Pictures, the panes and coloured texts (links, notices) keep their own
// colours.
constexpr TColor kToolbarGrey = RGB(62, 62, 62);

bool IsFaceGrey(TColor c) {
  constexpr TColor faces[] = {clBtnFace, 0xEEEEEE, 0xE0E0E0, 0xDFDFDF, RGB(64, 64, 64), RGB(45, 45, 45), kToolbarGrey};
  return std::find(std::begin(faces), std::end(faces), c) != std::end(faces);
}

// A white panel is a field (the status line with its percentage beside
// the progress bar): it takes the style's field colour, unless it keeps
// its own.
bool IsWhitePanel(const TControl& c) {
  const auto* panel = dynamic_cast<const TPanel*>(&c);
  return c.Color() == clWhite && panel && panel->StyleClient;
}

}  // namespace

QColor StyledFace(TColor c) {
  if (!IsFaceGrey(c)) return ToQColor(c);
  return QApplication::palette().color(c == kToolbarGrey ? QPalette::Button : QPalette::Window);
}

bool IsStyledGround(const TControl& c) { return IsFaceGrey(c.Color()) || IsWhitePanel(c); }
QColor StyledGround(const TControl& c) {
  return IsWhitePanel(c) ? QApplication::palette().color(QPalette::Base) : StyledFace(c.Color());
}

bool IsFieldColour(TColor c) { return c == clWindow || c == RGB(35, 35, 35) || IsFaceGrey(c); }

QColor StyledField(TColor c) { return IsFieldColour(c) ? QApplication::palette().color(QPalette::Base) : ToQColor(c); }

// Text on a ground the style repaints: grey and black text takes the
// style's colour for `role`, coloured text (links, notices) keeps its
// colour unless it would hardly show on the new ground, where it takes the
// style's link colour. Text on a ground of its own keeps its colour.
QColor StyledText(TColor c, bool groundStyled, QPalette::ColorRole role) {
  const QColor own = ToQColor(c);
  if (!groundStyled) return own;
  const QPalette palette = QApplication::palette();
  if (GetRValue(c) == GetGValue(c) && GetGValue(c) == GetBValue(c)) return palette.color(role);
  const QColor ground = palette.color(role == QPalette::Text         ? QPalette::Base
                                      : role == QPalette::ButtonText ? QPalette::Button
                                                                     : QPalette::Window);
  return std::abs(own.lightness() - ground.lightness()) < 70 ? palette.color(QPalette::Link) : own;
}
