#pragma once
// Upper and lower case of text as the reference player maps it: one UTF-16 unit to one, by its
// own table (older than today's Unicode: some newer letters have no case, a few map oddly).
#include <string>
#include <string_view>

char16_t LowerUnit(char16_t c);
char16_t UpperUnit(char16_t c);
// The form under which names match when case does not count (movies before SWF 7): UTF-8 text
// with each letter lowered; bytes that are not UTF-8 stay as they are.
std::string CaselessKey(std::string_view text);
// Whether two names match when case does not count.
bool CaselessEqual(std::string_view a, std::string_view b);
