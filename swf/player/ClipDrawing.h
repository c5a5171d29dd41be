#pragma once
// What a clip draws by script (moveTo, lineTo, fills, ...), kept as a shape for the renderer.
#include "SwfShape.h"

#include <cstdint>
#include <memory>
#include <optional>

class TClipDrawing {
public:
  void SetLineStyle(std::optional<TLineStyle> line);  // none: later edges are not stroked
  void BeginFill(const TFillStyle& fill);  // closes and ends a fill still open
  void EndFill();
  void MoveTo(int32_t x, int32_t y);  // twips
  void LineTo(int32_t x, int32_t y);
  void CurveTo(int32_t cx, int32_t cy, int32_t x, int32_t y);
  bool Empty() const { return !hasBounds_; }
  const TSwfRect& Bounds() const { return shape_.bounds; }
  // The drawing with an open fill shown closed. The shape handed out never changes: drawing
  // more makes a new one.
  const std::shared_ptr<const TShape>& Shape() const;

private:
  void AddEdge(int32_t cx, int32_t cy, int32_t x, int32_t y, bool curve, bool stroked);
  void CloseContour();
  TShapeLayer& Layer();
  void Include(double x, double y, double margin);

  TShape shape_;
  mutable std::shared_ptr<const TShape> published_;
  std::optional<TLineStyle> line_;
  uint16_t lineIndex_ = 0;  // the line style's index in the last layer, 0 until an edge uses it
  bool filling_ = false, hasBounds_ = false;
  int32_t penX_ = 0, penY_ = 0, startX_ = 0, startY_ = 0;
};
