#pragma once
// Private to the renderer and its tests: what a fill paints, and compositing into BGRA.
#include "SwfShape.h"
#include "SwfTypes.h"

#include <array>
#include <cstdint>

// Premultiplied BGRA in one word: A << 24 | R << 16 | G << 8 | B (the byte order B, G, R, A).
uint32_t PremultipliedBgra(TRgba c);

struct TPaint {
  TFillKind kind = TFillKind::Solid;
  uint32_t color = 0;
  TSwfMatrix inverse;  // device pixel to gradient square
  uint8_t spread = 0;
  double focal = 0;
  std::array<uint32_t, 256> ramp{};
  bool Opaque() const { return kind == TFillKind::Solid && (color >> 24) == 255; }
};

// Builds the paint of a fill under a device matrix and a colour transform; false when the fill
// draws nothing (a bitmap fill, or a gradient squashed flat).
bool MakePaint(const TFillStyle& fill, const TSwfMatrix& device, const TColorTransform& cx, TPaint& paint);
double GradientPosition(const TPaint& paint, double gx, double gy);
// Paints `count` pixels of row y from x, each weighted by its coverage (0..255) and, when
// given, by a mask row.
void CompositeSpan(uint32_t* row, int y, int x, int count, const uint8_t* coverage, const uint8_t* mask, const TPaint& paint);
