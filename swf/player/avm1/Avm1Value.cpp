/*
 * Converts numbers to the text scripts see and back, narrows doubles to whole ints, and encodes
 * characters as UTF-8. Nothing is kept between calls, so the functions can be called in any order.
 * Text becomes a number by skipping blanks, trying 32-bit hexadecimal and octal where the version
 * allows, and leaving the rest to a decimal scanner that reports how much it took. The int
 * conversions follow two rules: ToInt32 and ToUint32 wrap modulo 2^32, while ScriptInt and
 * ScriptTwips clamp.
 */
#include "Avm1Value.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

std::string NumberToText(double n) {
  if (std::isnan(n)) return "NaN";
  if (std::isinf(n)) return n > 0 ? "Infinity" : "-Infinity";
  // Negative zero equals 0 as well, so it is written without a sign.
  if (n == 0) return "0";
  // Whole numbers below 1e15 are exact in a double and need no rounding to 15 digits.
  if (std::fabs(n) < 1e15 && n == std::floor(n)) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.0f", n);
    return buffer;
  }
  char buffer[40];
  // One digit before the point and 14 after make 15 significant digits, which rounds binary noise
  // away: 0.1 + 0.2 gives 3.00000000000000e-01, so the digits shrink to "3" with exponent -1 and
  // the result is "0.3".
  std::snprintf(buffer, sizeof buffer, "%.14e", n);
  std::string text = buffer;
  size_t e = text.find('e');
  int exponent = std::atoi(text.c_str() + e + 1);
  bool negative = text[0] == '-';
  std::string digits;
  for (size_t i = negative ? 1 : 0; i < e; ++i)
    if (text[i] != '.') digits += text[i];
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  std::string out = negative ? "-" : "";
  // 0.00001 has exponent -5 and is still written out; 0.000001 becomes "1e-6".
  if (exponent >= 15 || exponent < -5) {
    out += digits[0];
    if (digits.size() > 1) out += "." + digits.substr(1);
    out += exponent < 0 ? "e-" : "e+";
    out += std::to_string(std::abs(exponent));
  } else if (exponent < 0) {
    // 0.00012 has exponent -4 and digits "12", so three zeros go between the point and the digits.
    out += "0." + std::string(size_t(-exponent - 1), '0') + digits;
  } else {
    // Zeros stripped above may belong to the integer part: 1200.000000000001 rounds to digits "12"
    // with exponent 3 and must be padded to "1200".
    if (digits.size() < size_t(exponent) + 1) digits.append(size_t(exponent) + 1 - digits.size(), '0');
    out += digits.substr(0, size_t(exponent) + 1);
    if (digits.size() > size_t(exponent) + 1) out += "." + digits.substr(size_t(exponent) + 1);
  }
  return out;
}

std::string NumberToRadix(double n, int radix) {
  if (radix == 10 || radix < 2 || radix > 36) return NumberToText(n);
  // ToInt32 would turn an infinity into 0.
  if (std::isinf(n)) return NumberToText(n);
  // NaN becomes the lowest integer, which stays negative when negated: its digits come out below
  // '0' (the reference's own digit table read backwards).
  int32_t v = std::isnan(n) ? INT32_MIN : ToInt32(n);
  bool negative = v < 0;
  // Negating as unsigned avoids signed overflow for the lowest int, which comes out unchanged.
  if (negative) v = int32_t(0u - uint32_t(v));
  std::string out;
  // The body runs at least once, so 0 gives "0"; digits come lowest first and are put in front.
  do {
    int d = v % radix;
    out.insert(out.begin(), d >= 0 ? "0123456789abcdefghijklmnopqrstuvwxyz"[d] : char('0' + d));
    v /= radix;
  } while (v);
  return negative ? "-" + out : out;
}

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// The longest decimal number at the start of `text`; `used` tells how many characters it took.
double LeadingDecimal(std::string_view text, size_t& used) {
  size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  size_t digitsStart = i;
  while (i < text.size() && std::isdigit(uint8_t(text[i]))) ++i;
  size_t intDigits = i - digitsStart;
  size_t fracDigits = 0;
  if (i < text.size() && text[i] == '.') {
    size_t f = i + 1;
    while (f < text.size() && std::isdigit(uint8_t(text[f]))) ++f;
    fracDigits = f - i - 1;
    // A point counts only with a digit on either side: "5." takes two characters, "." alone none.
    if (intDigits || fracDigits) i = f;
  }
  if (!intDigits && !fracDigits) {
    used = 0;
    return std::numeric_limits<double>::quiet_NaN();
  }
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    size_t x = i + 1;
    if (x < text.size() && (text[x] == '+' || text[x] == '-')) ++x;
    size_t expStart = x;
    while (x < text.size() && std::isdigit(uint8_t(text[x]))) ++x;
    // An exponent without digits is left over, so "1e+" takes only the "1".
    if (x > expStart) i = x;
  }
  used = i;
  // The copy ends where the scan did, so strtod cannot accept forms of its own such as "inf" or
  // "0x1F".
  return std::strtod(std::string(text.substr(0, i)).c_str(), nullptr);
}

}  // namespace

double TextToNumber(std::string_view text, int version) {
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  size_t start = 0;
  while (start < text.size() && IsBlank(text[start])) ++start;
  if (version < 5) {
    size_t used = 0;
    double n = LeadingDecimal(text.substr(start), used);
    // Before version 5, "12abc" gives 12, and "abc" or empty text gives 0.
    return used ? n : 0;
  }
  // This also guarantees a first character for body[0] below.
  if (start == text.size()) return kNaN;
  // From version 6 on, text without leading blanks may be hexadecimal ("0x1F", also "0x-1F") or
  // octal ("017"); both wrap to 32 bits, then take their sign.
  if (version >= 6 && start == 0) {
    std::string_view body = text;
    bool negative = body[0] == '-';
    if (body[0] == '-' || body[0] == '+') body.remove_prefix(1);
    bool hex = body.size() > 2 && body[0] == '0' && (body[1] == 'x' || body[1] == 'X');
    // An 8 or 9 makes the text decimal: "017" is 15, but "018" is 18.
    bool octal = !hex && body.size() > 1 && body[0] == '0' && body.find_first_not_of("01234567") == std::string_view::npos;
    if (hex) {
      body.remove_prefix(2);
      if (body[0] == '-' || body[0] == '+') {
        // Two signs cancel: "-0x-1F" gives 31.
        negative = negative != (body[0] == '-');
        body.remove_prefix(1);
      }
      if (body.empty()) return kNaN;
    }
    if (hex || octal) {
      uint32_t v = 0;
      for (char c : body) {
        int d = std::isdigit(uint8_t(c)) ? c - '0' : (c >= 'a' && c <= 'f') ? c - 'a' + 10 : (c >= 'A' && c <= 'F') ? c - 'A' + 10 : -1;
        if (d < 0) return kNaN;
        // Unsigned arithmetic drops the high bits, so "0xFFFFFFFF" ends as -1 and "-0xFFFFFFFF" as
        // 1.
        v = v * (hex ? 16 : 8) + uint32_t(d);
      }
      double n = double(int32_t(v));
      return negative ? -n : n;
    }
  }
  text.remove_prefix(start);
  size_t used = 0;
  double n = LeadingDecimal(text, used);
  // Blanks after the number count as left over: " 12" gives 12, "12 " gives NaN.
  return used == text.size() ? n : kNaN;
}

int32_t ToInt32(double n) {
  if (!std::isfinite(n)) return 0;
  // The remainder keeps the sign of n, so a negative one is moved up into 0..2^32-1 before the
  // cast to unsigned: -1 becomes 4294967295 and then -1 again, and 4294967297 becomes 1.
  double m = std::fmod(std::trunc(n), 4294967296.0);
  if (m < 0) m += 4294967296.0;
  return int32_t(uint32_t(m));
}

uint32_t ToUint32(double n) { return uint32_t(ToInt32(n)); }

// NaN is tested first because clamp would let it through to an undefined cast. The cast cuts
// towards zero, so -2.7 gives -2.
int ScriptInt(double n) { return std::isnan(n) ? 0 : int(std::clamp(n, -1073741824.0, 1073741824.0)); }

// Halves round away from zero, so -2.5 gives -3; NaN passes through round and becomes 0 in
// ScriptInt.
int32_t ScriptTwips(double twips) { return ScriptInt(std::round(twips)); }

// The lead byte tells the length, and each later byte carries six bits: 0xE9 becomes C3 A9, and
// 0x20AC becomes E2 82 AC.
void AppendUtf8(std::string& out, uint32_t c) {
  if (c < 0x80) {
    out += char(c);
  } else if (c < 0x800) {
    out += char(0xC0 | c >> 6);
    out += char(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += char(0xE0 | c >> 12);
    out += char(0x80 | ((c >> 6) & 0x3F));
    out += char(0x80 | (c & 0x3F));
  } else {
    out += char(0xF0 | c >> 18);
    out += char(0x80 | ((c >> 12) & 0x3F));
    out += char(0x80 | ((c >> 6) & 0x3F));
    out += char(0x80 | (c & 0x3F));
  }
}

std::string CodePageToUtf8(std::string_view text) {
  // 0x80..0x9F of Windows-1252; the five unassigned bytes stand for themselves.
  static constexpr uint16_t kHigh[32] = {
      0x20AC, 0x81, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x8D, 0x017D, 0x8F,
      0x90, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x9D, 0x017E, 0x0178};
  std::string out;
  // The bytes are read as unsigned so that those from 0x80 up compare and index correctly. Outside
  // the table a byte is its own code point.
  for (unsigned char c : text) AppendUtf8(out, c >= 0x80 && c < 0xA0 ? kHigh[c - 0x80] : c);
  return out;
}
