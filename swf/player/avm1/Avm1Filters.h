#pragma once
// flash.filters and a clip's `filters`.
#include "Avm1Value.h"

#include <span>

class TAvm1;

void InstallFilters(TAvm1& m);
// A clip's `filters`: read as copies of its filter list, set from an array of filter objects.
TAvmValue ClipFilters(TAvm1& m, const TAvmValue& self, std::span<const TAvmValue> args);
TAvmValue ClipSetFilters(TAvm1& m, const TAvmValue& self, std::span<const TAvmValue> args);
