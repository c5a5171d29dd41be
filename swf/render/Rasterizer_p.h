#pragma once
// Private to the renderer and its tests.
#include "SwfTypes.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

struct TPointF {
  double x = 0, y = 0;
};

struct TSegment {
  TPointF p0, p1;
};

// Per quality level: anti-aliasing steps and curve flatness in device pixels.
struct TQualityParams {
  int coverageLevels;  // 1: no anti-aliasing (pixel centres), 4: 2x2 samples, 256: exact area
  double flatness;
};

const TQualityParams& QualityParams(int quality);

// Exact-area coverage accumulator: each line adds signed area and cover into the cells of the
// rows it crosses, and one running sum per row turns them into coverage. Reused between shapes
// and frames; only the rows and columns touched are swept and cleared. Cells are grouped in
// chunks of kChunk; a chunk no line touched has the coverage of the sum coming into it, so its
// cells are never read and a run of them is handed on as one value.
class TRasterizer {
public:
  static constexpr int kChunk = 16;
  void Reset(int width, int height);
  void SetCentreSampling(bool on) { centreSampling_ = on; }
  // Only rows y0 <= y < y1 take lines, and only columns x0 <= x < x1 are handed out; every
  // pixel inside comes out as it does unclipped.
  void SetClip(int x0, int y0, int x1, int y1);
  void Line(TPointF p0, TPointF p1);
  size_t LineCount() const { return lines_; }
  // Calls emit(y, x0, count, coverage, full) for the runs of each row with some coverage;
  // coverage is 0..255 per pixel, and `full` says that all of it is 255.
  template <typename F>
  void Sweep(bool nonZero, const TQualityParams& quality, F&& emit);
  int Width() const { return width_; }
  int Height() const { return height_; }
private:
  struct TRun {
    int x, count;
    bool full;
  };
  void CentreLine(TPointF p0, TPointF p1, double dir);
  void Touch(int y, int x0, int x1);
  void SweepRow(int y, bool nonZero, const TQualityParams& quality);
  float SweepCells(float* cells, uint8_t* out, int n, float sum, bool nonZero, const TQualityParams& quality);
  void AddRun(int x, int count, bool full);
  int width_ = 0, height_ = 0, stride_ = 0, chunks_ = 0;
  int yMin_ = 0, yMax_ = -1;
  int clipX0_ = 0, clipY0_ = 0, clipX1_ = 0, clipY1_ = 0;
  size_t lines_ = 0;
  bool centreSampling_ = false;
  std::vector<float> cells_;
  std::vector<uint8_t> touched_;  // per row, one flag per chunk of cells
  std::vector<int> rowMin_, rowMax_;
  std::vector<uint8_t> coverage_;
  std::vector<TRun> runs_;
};

template <typename F>
void TRasterizer::Sweep(bool nonZero, const TQualityParams& quality, F&& emit) {
  for (int y = yMin_; y <= yMax_; ++y) {
    if (rowMin_[size_t(y)] > rowMax_[size_t(y)]) continue;
    SweepRow(y, nonZero, quality);
    for (const TRun& run : runs_) {
      int x0 = std::max(run.x, clipX0_), x1 = std::min(run.x + run.count, clipX1_);
      if (x0 < x1) emit(y, x0, x1 - x0, coverage_.data() + x0, run.full);
    }
  }
  yMin_ = 0;
  yMax_ = -1;
  lines_ = 0;
}

// Strokes: outlines as closed polygons, all wound the same way, for the non-zero rule.
enum class TStrokeCap : uint8_t { Round, None, Square };
enum class TStrokeJoin : uint8_t { Round, Bevel, Miter };

struct TStrokeStyle {
  double halfWidth = 0.5;
  TStrokeCap startCap = TStrokeCap::Round, endCap = TStrokeCap::Round;
  TStrokeJoin join = TStrokeJoin::Round;
  double miterLimit = 3;
};

// One polyline in the shape's space; `smooth[i]` marks points inside a flattened curve, where a
// bevel is enough to hide the seam.
struct TPolyline {
  std::vector<TPointF> points;
  std::vector<bool> smooth;
  bool closed = false;
};

// Appends the stroke's outline, mapped to the device, to `out`.
void StrokePolyline(const TPolyline& line, const TStrokeStyle& style, double flatness, const TSwfMatrix& toDevice, std::vector<TSegment>& out);
void FlattenQuad(TPointF p0, TPointF p1, TPointF p2, double flatness, std::vector<TPointF>& out);
