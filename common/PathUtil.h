/*
 * Splits, joins and checks byte-string paths character by character, so a double-byte character's
 * second byte never counts as a separator.
 */
#pragma once
#include <string>
#include <string_view>

std::string JoinPath(std::string_view folder, std::string_view name);
std::string IncludeTrailingBackslash(std::string_view folder);
std::string ExtractFileName(std::string_view path);
std::string ExtractFileExt(std::string_view path);
std::string ChangeFileExt(std::string_view path, std::string_view extension);
bool IsPlainFileName(std::string_view name);
