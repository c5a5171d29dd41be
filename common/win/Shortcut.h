/*
 * Creates shell link files; the calling thread needs COM, and CreateShortcut returns false when
 * saving fails.
 */
#pragma once
#include <string>
#include <string_view>

bool CreateShortcut(const std::string& linkFile, const std::string& description, const std::string& target,
                    const std::string& arguments, const std::string& workingDir, const std::string& iconFile,
                    int iconIndex, int showCmd);
void CreateSaverShortcut(std::string_view saverName);
