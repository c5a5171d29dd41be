#pragma once
// A text format as scripts see it: every setting may be unset (null), as a TextFormat made
// empty or a text field's mixed selection gives it.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class TAvm1;
struct TAvmObject;
struct TAvmValue;

struct TTextFormat {
  std::optional<std::string> font, url, target, align;
  std::optional<int32_t> size, leftMargin, rightMargin, indent, leading, blockIndent;
  std::optional<uint32_t> color;
  std::optional<bool> bold, italic, underline, bullet, kerning;
  std::optional<double> letterSpacing;
  std::optional<std::vector<int32_t>> tabStops;
  std::string display = "block";
};

// How a number becomes a whole format value: the constructor and movies before version 8 cut
// the fraction off, later movies round to even; out of range and NaN give the lowest int.
int32_t FormatInt(double n, bool roundToEven);

// The script object's format, or nothing for other objects.
TTextFormat* TextFormatOf(const TAvmValue& value);
TAvmObject* NewTextFormat(TAvm1& m, const TTextFormat& format);
