#pragma once
#include <string>
#include <string_view>

enum TUninstallEntryResult { uerWritten, uerKeyNotCreated, uerWriteFailed };

TUninstallEntryResult WriteUninstallEntry(std::string_view saverName, std::string_view installFolder);
bool DeleteUninstallEntry(std::string_view saverName);
