#include "TextUtil.h"

#include <charconv>

#include "CodePage.h"

namespace {

std::optional<long long> ParseDigits(std::string_view digits, int base, bool negative) {
  if (digits.empty()) return std::nullopt;
  unsigned long long magnitude = 0;
  auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), magnitude, base);
  if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  if (magnitude > 0xFFFFFFFFull) return std::nullopt;
  long long value = (long long)magnitude;
  return negative ? -value : value;
}

}  // namespace

char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

std::string LowerAscii(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = LowerAscii(c);
  return lower;
}

// ASCII-only on purpose: INI keys, section names and file extensions are compared the way the
// Windows profile functions compare them in the "C" locale, independent of the user's code page.
bool SameText(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  return true;
}

std::string ReplaceTextIgnoringCase(std::string_view text, std::string_view from, std::string_view to) {
  if (from.empty()) return std::string(text);
  std::string result;
  size_t at = 0;
  while (at < text.size()) {
    if (SameText(text.substr(at, from.size()), from)) {
      result += to;
      at += from.size();
      continue;
    }
    size_t length = IsLeadByte(text[at]) && at + 1 < text.size() ? 2 : 1;
    result += text.substr(at, length);
    at += length;
  }
  return result;
}

std::string_view TrimBlanks(std::string_view text) {
  size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  size_t last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

// Integer text as the settings files carry it: decimal with an optional sign, or hexadecimal
// after "$" or "0x". Values up to 32 bits are accepted, so "$FFFFFFFF" and "-1" both read.
std::optional<long long> ParseInteger(std::string_view text) {
  text = TrimBlanks(text);
  bool negative = !text.empty() && text[0] == '-';
  if (negative || (!text.empty() && text[0] == '+')) text.remove_prefix(1);
  if (!text.empty() && text[0] == '$') return ParseDigits(text.substr(1), 16, negative);
  if (text.size() > 1 && text[0] == '0' && LowerAscii(text[1]) == 'x') return ParseDigits(text.substr(2), 16, negative);
  return ParseDigits(text, 10, negative);
}

std::string IntToStr(long long value) {
  char buffer[24];
  auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, end);
}
