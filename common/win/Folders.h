/*
 * Finds system folders, each ending in a backslash or empty when unknown, and creates folder
 * paths.
 */
#pragma once
#include <string>
#include <string_view>

std::string GetWindowsDir();
std::string GetSystemDir();
std::string GetDesktopDir();
std::string GetProgramFilesDir();
std::string ProgramFilesDirOf(std::string_view windowsDir);
bool CreateFolderPath(const std::string& path);
bool FolderExists(const std::string& path);
