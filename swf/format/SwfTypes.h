#pragma once
#include <cstdint>

// Plain value types of the movie format, shared by the reader, the model and the renderer.

struct TSwfRect {
  int32_t xMin = 0, xMax = 0, yMin = 0, yMax = 0;  // twips
};

struct TRgba {
  uint8_t r = 0, g = 0, b = 0, a = 255;
  bool operator==(const TRgba&) const = default;
};

// 2x3 affine matrix: x' = a*x + c*y + tx, y' = b*x + d*y + ty.
struct TSwfMatrix {
  double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
  TSwfMatrix operator*(const TSwfMatrix& child) const;
  double MapX(double x, double y) const { return a * x + c * y + tx; }
  double MapY(double x, double y) const { return b * x + d * y + ty; }
  bool Invert(TSwfMatrix& inverse) const;
  bool operator==(const TSwfMatrix&) const = default;
};

// Colour transform in 8.8 fixed point (mult 256 = 1.0); kept unclamped while composing.
struct TColorTransform {
  int32_t mult[4] = {256, 256, 256, 256};  // r, g, b, a
  int32_t add[4] = {0, 0, 0, 0};
  TColorTransform operator*(const TColorTransform& child) const;
  TRgba Apply(TRgba color) const;
  bool IsIdentity() const;
  bool operator==(const TColorTransform&) const = default;
};
