#pragma once
#include "WindowsFamily.h"

#include <string_view>

void MakeCurrentScreenSaver(std::string_view saverName);
void MakeCurrentScreenSaverFor(TWindowsFamily family, std::string_view saverName);
void ActivateScreenSaver();
