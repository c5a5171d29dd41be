/*
 * Converts ANSI path bytes to and from std::filesystem::path and recognises lead bytes.
 */
#pragma once
#include <filesystem>
#include <string>
#include <string_view>

std::filesystem::path PathFromAnsi(std::string_view ansiPath);
std::string AnsiFromPath(const std::filesystem::path& path);
bool IsLeadByte(char c);
