#pragma once
#include <optional>
#include <string>
#include <string_view>

enum TUninstallEntryResult { uerWritten, uerKeyNotCreated, uerWriteFailed };

TUninstallEntryResult WriteUninstallEntry(std::string_view saverName, std::string_view installFolder);
bool DeleteUninstallEntry(std::string_view saverName);
// The program inside the quotes of the entry's "UninstallString"; none when there is no entry,
// an empty text when the entry names no program.
std::optional<std::string> UninstallEntryProgram(std::string_view saverName);
