/*
 * Rounds and scales numbers and converts between text and integers. MulDiv and the text reader
 * work in 64 bits and check the 32-bit range themselves. StrToInt is a throwing shell round
 * TryStrToInt, so both accept the same texts.
 */
#include "platform/core/arith.h"

#include <cfenv>
#include <cmath>
#include <limits>

int64_t Round(long double x) {
  // llrintl honours the current rounding mode; the program never changes it
  // from round-to-nearest-even.
  return static_cast<int64_t>(std::llrint(x));
}

int64_t Trunc(long double x) { return static_cast<int64_t>(std::trunc(x)); }
int64_t Floor(long double x) { return static_cast<int64_t>(std::floor(x)); }
int64_t Ceil(long double x) { return static_cast<int64_t>(std::ceil(x)); }

int MulDiv(int a, int b, int c) {
  if (c == 0) return -1;
  const int64_t p = static_cast<int64_t>(a) * b;
  int64_t q = p / c;
  const int64_t r = p % c;
  // |r| * 2 >= |c| means the fraction is one half or more.
  const int64_t ar = r < 0 ? -r : r;
  // Widened before negating, since the negative of the lowest int does not fit an int.
  const int64_t ac = c < 0 ? -static_cast<int64_t>(c) : c;
  // The division cut q toward zero, so the step goes away from zero: MulDiv(-7, 1, 2) has q = -3
  // and r = -1, and 2 >= 2 makes it -4.
  if (ar * 2 >= ac) q += ((p < 0) != (c < 0)) ? -1 : 1;
  if (q > std::numeric_limits<int>::max() || q < std::numeric_limits<int>::min()) return -1;
  return static_cast<int>(q);
}

bool TryStrToInt(const std::string& text, int& value) {
  size_t i = 0;
  const size_t n = text.size();
  while (i < n && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < n && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  int base = 10;
  if (i < n && text[i] == '$') {
    base = 16;
    ++i;
  } else if (i + 1 < n && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
    base = 16;
    i += 2;
  }
  // Rejects empty or blank text and a sign or prefix with no digit after it, such as "-" or "0x".
  if (i >= n) return false;
  int64_t v = 0;
  for (; i < n; ++i) {
    const char ch = text[i];
    int d;
    if (ch >= '0' && ch <= '9')
      d = ch - '0';
    else if (base == 16 && ch >= 'a' && ch <= 'f')
      d = ch - 'a' + 10;
    else if (base == 16 && ch >= 'A' && ch <= 'F')
      d = ch - 'A' + 10;
    else
      return false;
    v = v * base + d;
    // Hexadecimal may spell the full unsigned 32-bit pattern ($FFFFFFFF = -1).
    const int64_t limit = base == 16 ? 0xFFFFFFFFLL : (negative ? 2147483648LL : 2147483647LL);
    // Checked at each digit, so v stays far inside 64 bits however long the text is.
    if (v > limit) return false;
  }
  if (base == 16 && v > 0x7FFFFFFFLL) {
    // With a minus sign, hexadecimal reaches only down to -$7FFFFFFF; -$80000000 is refused.
    if (negative) return false;
    v -= 0x100000000LL;
  }
  value = static_cast<int>(negative ? -v : v);
  return true;
}

int StrToInt(const std::string& text) {
  int v = 0;
  if (!TryStrToInt(text, v)) throw ENotAnInteger(text);
  return v;
}

std::string IntToStr(int64_t value) { return std::to_string(value); }
