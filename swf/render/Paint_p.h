#pragma once
// Private to the renderer and its tests: what a fill paints, and compositing into BGRA.
#include "SwfBitmap.h"
#include "SwfShape.h"
#include "SwfTypes.h"

#include <array>
#include <cstdint>
#include <vector>

// Premultiplied BGRA in one word: A << 24 | R << 16 | G << 8 | B (the byte order B, G, R, A).
uint32_t PremultipliedBgra(TRgba c);
// Each coverage value times the other's, over 255 and rounded: a mask inside another.
void MultiplyCoverage(uint8_t* inner, const uint8_t* outer, size_t count);

struct TPaint {
  TFillKind kind = TFillKind::Solid;
  uint32_t color = 0;
  TSwfMatrix inverse;  // device pixel to gradient square, or to bitmap pixels
  uint8_t spread = 0;
  double focal = 0;
  std::array<uint32_t, 256> ramp{};
  const TBitmap* bitmap = nullptr;
  bool clipped = false, smoothed = false;
  bool transformed = false;  // bitmap colours go through `transfer`
  std::array<uint8_t, 1024> transfer{};  // the colour transform of each straight channel: r, g, b, a
  bool Opaque() const { return kind == TFillKind::Solid && (color >> 24) == 255; }
};

// Builds the paint of a fill under a device matrix and a colour transform; false when the fill
// draws nothing (a missing bitmap, or a gradient or bitmap squashed flat). `bitmap` is the
// decoded bitmap a bitmap fill names; `smooth` allows bilinear sampling.
bool MakePaint(const TFillStyle& fill, const TSwfMatrix& device, const TColorTransform& cx, TPaint& paint,
               const TBitmap* bitmap = nullptr, bool smooth = true);
// A smoothed bitmap drawn much smaller is sampled from a smaller copy, so each device pixel
// averages the bitmap pixels it covers rather than picking a few. BitmapLevel is how many
// halvings suit the bitmap under this bitmap-pixel-to-device matrix (0 for none); a repeating
// bitmap is halved only while its sides halve exactly, so that its tiles still meet.
// HalfBitmap averages each 2 x 2 block (an odd last row or column stands alone).
int BitmapLevel(const TBitmap& bitmap, const TSwfMatrix& toDevice, bool clipped);
TBitmap HalfBitmap(const TBitmap& bitmap);
double GradientPosition(const TPaint& paint, double gx, double gy);
// One pixel of a bitmap paint at a position in bitmap pixels, any position at all.
uint32_t SampleBitmap(const TPaint& paint, double u, double v);
uint32_t PaintPixel(const TPaint& paint, int x, int y);
void PaintSpan(const TPaint& paint, int x, int y, int count, uint32_t* out);

// The fills and strokes of one shape layer, gathered front to back: each takes only the share
// of a pixel that those in front of it left uncovered (and see-through), then the layer is
// composited at once. Fills meeting on an edge so add up to a whole pixel and leave no seam.
// A pixel the first paint to reach it covers whole and opaque is final at once: it is stored
// straight into the image, and the paints behind it get no share of it. A layer of one paint
// goes straight into the image everywhere.
class TLayerBuffer {
public:
  void Reset(int width, int height);
  // The image the next layer goes into, the mask weighting it (null for none), and whether
  // the layer has only one paint.
  void Target(uint32_t* pixels, const uint8_t* mask, bool onePaint);
  // `full`: every coverage value of the span is 255.
  void AddSpan(int y, int x, int count, const uint8_t* coverage, bool full, const TPaint& paint);
  void Composite();
private:
  static constexpr int kChunk = 16;
  bool StoreFinal(int y, int x, int count);
  void CompositeRun(size_t start, int count);
  void DrawSpan(size_t start, int count, const uint8_t* coverage);
  void Include(int y, std::vector<int>& rowMin, std::vector<int>& rowMax, int x0, int x1);
  int width_ = 0, height_ = 0;
  int yMin_ = 0, yMax_ = -1;
  uint32_t* pixels_ = nullptr;
  const uint8_t* mask_ = nullptr;
  bool onePaint_ = false;
  std::vector<uint16_t> color_;  // premultiplied B, G, R, A times coverage, per pixel
  std::vector<uint8_t> cover_;
  std::vector<uint8_t> opaque_;  // a row of full weights, where no mask is active
  std::vector<int> rowMin_, rowMax_;    // where colour was gathered
  std::vector<uint8_t> gathered_;       // per row, one flag per chunk of pixels with colour
  std::vector<int> finalMin_, finalMax_;  // where pixels were stored final
  std::vector<uint32_t> span_;
};
