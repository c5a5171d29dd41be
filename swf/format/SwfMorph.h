#pragma once
#include "SwfReader.h"
#include "SwfShape.h"

#include <cstdint>

// A morph shape as two shapes of the same build: one layer, the same styles in the same order
// and edges that pair one to one, at ratio 0 and at ratio 65535.
struct TMorphShape {
  TShape start, end;
};

TMorphShape DecodeMorphShape(uint16_t tagCode, TSwfReader& body);
TShape MorphAt(const TMorphShape& morph, uint16_t ratio);
