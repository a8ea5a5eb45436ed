#pragma once
// The models' fixed greys and field colours as the visual style paints them.
#include <QColor>
#include <QPalette>

#include "platform/graphics/color.h"

class TControl;

QColor StyledFace(TColor c);
// Whether the style repaints a container's ground, and in what colour.
bool IsStyledGround(const TControl& c);
QColor StyledGround(const TControl& c);
bool IsFieldColour(TColor c);
QColor StyledField(TColor c);
QColor StyledText(TColor c, bool groundStyled, QPalette::ColorRole role);
