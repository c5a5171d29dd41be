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

// Calls `visit(mine, theirs)` for each pair of optional settings of two formats.
template <typename A, typename B, typename F>
void ForEachSetting(A& a, B& b, F visit) {
  visit(a.font, b.font), visit(a.url, b.url), visit(a.target, b.target), visit(a.align, b.align);
  visit(a.size, b.size), visit(a.leftMargin, b.leftMargin), visit(a.rightMargin, b.rightMargin);
  visit(a.indent, b.indent), visit(a.leading, b.leading), visit(a.blockIndent, b.blockIndent);
  visit(a.color, b.color), visit(a.bold, b.bold), visit(a.italic, b.italic), visit(a.underline, b.underline);
  visit(a.bullet, b.bullet), visit(a.kerning, b.kerning), visit(a.letterSpacing, b.letterSpacing);
  visit(a.tabStops, b.tabStops);
}

// The settings `given` has set replace those of `format`.
inline void ApplyFormat(TTextFormat& format, const TTextFormat& given) {
  ForEachSetting(format, given, [](auto& mine, const auto& theirs) { if (theirs) mine = theirs; });
}

// Settings that differ between the two become unset in `merged`.
inline void KeepCommon(TTextFormat& merged, const TTextFormat& other) {
  ForEachSetting(merged, other, [](auto& mine, const auto& theirs) { if (mine != theirs) mine.reset(); });
}

// How a number becomes a whole format value: the constructor and movies before version 8 cut
// the fraction off, later movies round to even; out of range and NaN give the lowest int.
int32_t FormatInt(double n, bool roundToEven);

// The script object's format, or nothing for other objects.
TTextFormat* TextFormatOf(const TAvmValue& value);
TAvmObject* NewTextFormat(TAvm1& m, const TTextFormat& format);
