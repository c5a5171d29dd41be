#pragma once
#include <optional>
#include <string>
#include <string_view>

bool SameText(std::string_view a, std::string_view b);
std::string_view TrimBlanks(std::string_view text);
std::optional<long long> ParseInteger(std::string_view text);
std::string IntToStr(long long value);
