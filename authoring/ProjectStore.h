#pragma once
#include <optional>
#include <string>

class TSaverProject;
class TSettings;

// Opening and saving project files for the main window. Each gives the text to show the user
// when it failed, or nothing.
std::optional<std::string> OpenProjectFile(const std::string& fileName, TSaverProject& project, TSettings& settings);
std::optional<std::string> SaveProjectFile(const std::string& fileName, const TSaverProject& project,
                                           const TSettings& settings);

inline constexpr char kOpenProjectCaption[] = "Open Project";
inline constexpr char kSaveProjectCaption[] = "Save Project";
