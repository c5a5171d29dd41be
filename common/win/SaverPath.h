/*
 * Checks saver names and builds the paths made from them.
 */
#pragma once
#include <string>
#include <string_view>

bool IsSaverName(std::string_view saverName);
std::string SaverItemPath(std::string_view folder, std::string_view saverName, std::string_view extension);
