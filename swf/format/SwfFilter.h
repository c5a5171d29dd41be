#pragma once
// The graphic effects a placement may carry: a list of bitmap filters and a blend mode.
#include "SwfReader.h"
#include "SwfShape.h"
#include "SwfTypes.h"

#include <cstdint>
#include <memory>
#include <vector>

enum class TFilterKind : uint8_t { DropShadow, Blur, Glow, Bevel, GradientGlow, Convolution, ColorMatrix, GradientBevel };

// One filter as recorded. Sizes are in pixels of the stage, angles in radians. Shadows and
// glows use `color`; bevels `color` for the shadow and `highlight`; the gradient kinds `stops`.
// The convolution and colour matrix keep their numbers in `matrix` (colour matrix: 4 rows of 5).
struct TFilter {
  TFilterKind kind = TFilterKind::Blur;
  TRgba color, highlight;
  std::vector<TGradientStop> stops;
  double blurX = 0, blurY = 0, angle = 0, distance = 0, strength = 1;
  bool inner = false, knockout = false, hideObject = false, onTop = false;
  int passes = 1;
  int matrixX = 0, matrixY = 0;
  double divisor = 1, bias = 0;
  std::vector<float> matrix;
  bool clamp = true, preserveAlpha = false;
};

using TFilterList = std::shared_ptr<const std::vector<TFilter>>;

// How a display object's pixels combine with what lies below it.
enum class TBlendMode : uint8_t {
  Normal = 1, Layer, Multiply, Screen, Lighten, Darken, Difference, Add, Subtract, Invert, Alpha, Erase, Overlay, HardLight
};

// A filter list; null when it is damaged or names a kind that does not exist.
TFilterList DecodeFilters(TSwfReader& r);
// A recorded blend mode byte; 0 and unknown values are normal.
TBlendMode BlendModeOf(uint8_t value);
