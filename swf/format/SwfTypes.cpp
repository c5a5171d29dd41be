#include "SwfTypes.h"

#include <algorithm>
#include <cmath>

// The child's matrix is applied first, so world = parent * child.
TSwfMatrix TSwfMatrix::operator*(const TSwfMatrix& m) const {
  TSwfMatrix r;
  r.a = a * m.a + c * m.b;
  r.b = b * m.a + d * m.b;
  r.c = a * m.c + c * m.d;
  r.d = b * m.c + d * m.d;
  r.tx = a * m.tx + c * m.ty + tx;
  r.ty = b * m.tx + d * m.ty + ty;
  return r;
}

// Fails for singular matrices (a gradient squashed to a line), which callers then skip.
bool TSwfMatrix::Invert(TSwfMatrix& inv) const {
  double det = a * d - b * c;
  if (!std::isfinite(det) || std::fabs(det) < 1e-12) return false;
  inv.a = d / det;
  inv.b = -b / det;
  inv.c = -c / det;
  inv.d = a / det;
  inv.tx = -(inv.a * tx + inv.c * ty);
  inv.ty = -(inv.b * tx + inv.d * ty);
  return true;
}

// Composition keeps 8.8 intermediate values unclamped; clamping happens once, on a colour.
TColorTransform TColorTransform::operator*(const TColorTransform& child) const {
  TColorTransform r;
  for (int i = 0; i < 4; ++i) {
    int64_t m = (int64_t(mult[i]) * child.mult[i]) >> 8;
    int64_t ad = add[i] + ((int64_t(mult[i]) * child.add[i]) >> 8);
    r.mult[i] = int32_t(std::clamp<int64_t>(m, -(1 << 24), 1 << 24));
    r.add[i] = int32_t(std::clamp<int64_t>(ad, -(1 << 24), 1 << 24));
  }
  return r;
}

// A colour with alpha 0 stays as it is, as real players do.
TRgba TColorTransform::Apply(TRgba c) const {
  if (c.a == 0) return c;
  auto channel = [&](uint8_t v, int i) {
    int64_t x = ((int64_t(v) * mult[i]) >> 8) + add[i];
    return uint8_t(std::clamp<int64_t>(x, 0, 255));
  };
  return {channel(c.r, 0), channel(c.g, 1), channel(c.b, 2), channel(c.a, 3)};
}

bool TColorTransform::IsIdentity() const {
  return *this == TColorTransform();
}
