#pragma once
// Arithmetic with the exact semantics the renderers' formulas are written in:
// rounding sends halves to the even neighbour, truncation cuts toward zero,
// MulDiv rounds halves away from zero.
#include <cstdint>
#include <string>

// Nearest integer, halves to even (2.5 -> 2, 3.5 -> 4, -2.5 -> -2).
int64_t Round(long double x);
// Toward zero.
int64_t Trunc(long double x);
// Toward minus infinity.
int64_t Floor(long double x);
// Toward plus infinity.
int64_t Ceil(long double x);

// a * b / c with a 64-bit product, rounded to nearest with halves away from
// zero. Returns -1 when c is 0 or the result does not fit 32 bits, as the
// system call it stands for does.
int MulDiv(int a, int b, int c);

// Strict decimal (or "$"/"0x" hexadecimal) integer: optional leading blanks
// and sign, digits, nothing after them. Throws EConvertError otherwise and
// when the value leaves the 32-bit range.
int StrToInt(const std::string& text);
bool TryStrToInt(const std::string& text, int& value);
std::string IntToStr(int64_t value);

// Integer division that raises EDivByZero instead of trapping.
inline int64_t Div(int64_t a, int64_t b);

#include "platform/core/errors.h"
inline int64_t Div(int64_t a, int64_t b) {
  if (b == 0) throw EDivByZero("Division by zero");
  return a / b;
}
