#pragma once
#include <optional>
#include <string>
#include <string_view>

// Only A to Z change: names in files compare the same in every code page.
char LowerAscii(char c);
std::string LowerAscii(std::string_view text);
bool SameText(std::string_view a, std::string_view b);
// Every occurrence of from (compared as SameText does, at character starts) replaced by to.
std::string ReplaceTextIgnoringCase(std::string_view text, std::string_view from, std::string_view to);
std::string_view TrimBlanks(std::string_view text);
std::optional<long long> ParseInteger(std::string_view text);
std::string IntToStr(long long value);
