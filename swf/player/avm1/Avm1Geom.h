#pragma once
// Shared by the script classes of flash.geom and of the clips' `transform`.
#include "Avm1Object.h"

class TAvm1;

// A ColorTransform's numbers: red, green, blue and alpha multipliers, then the four offsets.
struct TColorTransformData : TAvmHostData {
  double values[8] = {1, 1, 1, 1, 0, 0, 0, 0};
};

extern const char* const kColorTransformFields[8];  // property names, in the order of `values`

// `outer` applied after `inner`: what outer.concat(inner) leaves in outer.
TColorTransformData Concatenated(const TColorTransformData& outer, const TColorTransformData& inner);

// flash.geom.NAME as the script sees it now (scripts may replace the classes).
TAvmValue GeomClass(TAvm1& m, const char* name);
