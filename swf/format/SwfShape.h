#pragma once
#include "SwfReader.h"
#include "SwfTypes.h"

#include <cstdint>
#include <optional>
#include <vector>

enum class TFillKind : uint8_t { Solid, Linear, Radial, Focal, Bitmap };

struct TGradientStop {
  uint8_t ratio = 0;
  TRgba color;
};

struct TFillStyle {
  TFillKind kind = TFillKind::Solid;
  TRgba color;
  TSwfMatrix matrix;  // gradient square or bitmap pixels to shape twips
  uint8_t spread = 0;  // 0 pad, 1 reflect, 2 repeat
  bool linearRgb = false;
  double focalPoint = 0;
  std::vector<TGradientStop> stops;
  uint16_t bitmapId = 0;
  bool bitmapClipped = false, bitmapSmoothed = false;
};

enum class TCapStyle : uint8_t { Round, None, Square };
enum class TJoinStyle : uint8_t { Round, Bevel, Miter };

struct TLineStyle {
  uint16_t widthTwips = 0;
  TRgba color;
  TCapStyle startCap = TCapStyle::Round, endCap = TCapStyle::Round;
  TJoinStyle join = TJoinStyle::Round;
  double miterLimit = 3;
  bool noClose = false, noHScale = false, noVScale = false;
  bool pixelHinting = false;  // strokes sit on whole pixels
  std::optional<TFillStyle> fill;  // a gradient or bitmap the stroke is filled with; `color` is its first colour
};

// One edge in shape twips with the style indices in force when it was drawn (0 = none).
struct TShapeEdge {
  int32_t x0, y0, cx, cy, x1, y1;
  bool curve;
  uint16_t fill0, fill1, line;
};

// Styles and edges between two NewStyles records; later layers paint above earlier ones.
struct TShapeLayer {
  std::vector<TFillStyle> fills;
  std::vector<TLineStyle> lines;
  std::vector<TShapeEdge> edges;
};

struct TShape {
  TSwfRect bounds;
  bool nonZero = false;
  std::vector<TShapeLayer> layers;
};

constexpr size_t kMaxEdgesPerShape = 200000;

TShape DecodeShape(uint16_t tagCode, TSwfReader& body);
void DecodeShapeRecords(TSwfReader& r, int version, TShape& shape, bool withStyles);
bool ShapeContains(const TShape& shape, double x, double y);
bool ReadFillStyle(TSwfReader& r, int version, TFillStyle& fill);
bool ReadLineStyleFlags(TSwfReader& r, TLineStyle& line);
