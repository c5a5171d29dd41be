#pragma once
// Values of the script machine and the conversions that need no object: numbers to text and
// text to numbers, as the reference player writes and reads them.
#include <cstdint>
#include <string>
#include <string_view>

struct TAvmObject;

enum class TAvmType : uint8_t { Undefined, Null, Boolean, Number, String, Object };

struct TAvmValue {
  TAvmType type = TAvmType::Undefined;
  bool boolean = false;
  double number = 0;
  std::string text;
  TAvmObject* object = nullptr;

  TAvmValue() = default;
  TAvmValue(double n) : type(TAvmType::Number), number(n) {}
  TAvmValue(int n) : type(TAvmType::Number), number(n) {}
  TAvmValue(bool b) : type(TAvmType::Boolean), boolean(b) {}
  TAvmValue(std::string s) : type(TAvmType::String), text(std::move(s)) {}
  TAvmValue(const char* s) : type(TAvmType::String), text(s) {}
  TAvmValue(TAvmObject* o) : type(o ? TAvmType::Object : TAvmType::Null), object(o) {}
  static TAvmValue Null() { TAvmValue v; v.type = TAvmType::Null; return v; }
  bool IsUndefined() const { return type == TAvmType::Undefined; }
  bool IsNullish() const { return type == TAvmType::Undefined || type == TAvmType::Null; }
  bool IsObject() const { return type == TAvmType::Object; }
  bool IsNumber() const { return type == TAvmType::Number; }
  bool IsString() const { return type == TAvmType::String; }
};

// "0.3", "1e+21", "-Infinity", "NaN": 15 significant digits, exponent form outside 1e-5..1e15.
std::string NumberToText(double n);
// Integer part in another radix (2..36), as Number.prototype.toString(radix) writes it.
std::string NumberToRadix(double n, int radix);
// Whole-text conversion: blanks before, hexadecimal "0x", octal with a leading 0 (from version 6),
// else decimal; anything left over gives NaN. Before version 5 the longest leading number is taken.
double TextToNumber(std::string_view text, int version);
// Text as script sees it, in UTF-16 units from SWF 6 on (the file's UTF-8), single bytes before.
std::u16string Wide(const std::string& text, int version);
std::string Narrow(const std::u16string& text, int version);
// Appends the UTF-8 bytes of one code point.
void AppendUtf8(std::string& out, uint32_t code);
// Text of movies before SWF 6 is in the Western code page (Windows-1252); this gives its UTF-8.
std::string CodePageToUtf8(std::string_view text);
// ECMA ToInt32 / ToUint32 on a number.
int32_t ToInt32(double n);
uint32_t ToUint32(double n);
// A number from a script (a depth, a frame, an index) as a whole int, NaN as 0, bounded to
// +-2^30 so that the offsets added to it stay within int.
int ScriptInt(double n);
// A size or position from a script, in twips, as a whole int: rounded, NaN as 0, bounded to
// +-2^30 so that a field's corner plus its size stays within int.
int32_t ScriptTwips(double twips);
