#include "Rasterizer_p.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr TQualityParams kQualities[] = {
  {1, 0.5},     // 0 Low
  {256, 0.1},   // 1 High
  {4, 0.25},    // 2 Medium
};

// A running sum is the winding number where the row is fully covered; even-odd folds it back
// into 0..1, non-zero clamps it. Then it is quantised to the quality's coverage levels; Low
// keeps only whether the pixel centre is in.
inline float FoldNonZero(float v) {
  return std::min(std::fabs(v), 1.0f);
}

inline float FoldEvenOdd(float v) {
  float c = std::min(std::fabs(v), 1e6f);
  c -= 2.0f * float(int(c * 0.5f));
  return std::min(c, 2.0f - c);
}

inline uint8_t QuantiseCentre(float v) {
  return v >= 0.5f ? 255 : 0;
}

inline uint8_t QuantiseExact(float v) {
  return uint8_t(int(v * 255.0f + 0.5f));
}

inline uint8_t QuantiseLevels(float v, float levels, float step) {
  return uint8_t(int(float(int(v * levels + 0.5f)) * step));
}

uint8_t Coverage(float sum, bool nonZero, const TQualityParams& q) {
  float v = nonZero ? FoldNonZero(sum) : FoldEvenOdd(sum);
  if (q.coverageLevels == 1) return QuantiseCentre(v);
  if (q.coverageLevels >= 256) return QuantiseExact(v);
  float levels = float(q.coverageLevels);
  return QuantiseLevels(v, levels, 255.0f / levels);
}

}  // namespace

const TQualityParams& QualityParams(int quality) {
  return kQualities[quality >= 0 && quality <= 2 ? quality : 1];
}

void TRasterizer::Reset(int width, int height) {
  width_ = std::max(width, 0);
  height_ = std::max(height, 0);
  stride_ = width_ + 2;
  chunks_ = (stride_ + kChunk - 1) / kChunk;
  cells_.assign(size_t(stride_) * size_t(height_), 0.0f);
  touched_.assign(size_t(chunks_) * size_t(height_), 0);
  rowMin_.assign(size_t(height_), 1 << 30);
  rowMax_.assign(size_t(height_), -1);
  coverage_.assign(size_t(stride_), 0);
  yMin_ = 0;
  yMax_ = -1;
  lines_ = 0;
  SetClip(0, 0, width_, height_);
}

void TRasterizer::SetClip(int x0, int y0, int x1, int y1) {
  clipX0_ = std::clamp(x0, 0, width_);
  clipX1_ = std::clamp(x1, clipX0_, width_);
  clipY0_ = std::clamp(y0, 0, height_);
  clipY1_ = std::clamp(y1, clipY0_, height_);
}

// Adds one line. Points are clamped into the bitmap horizontally (a line left of it still
// carries its cover into column 0) and cut to it vertically, before any float becomes an index.
void TRasterizer::Line(TPointF p0, TPointF p1) {
  if (!std::isfinite(p0.x) || !std::isfinite(p0.y) || !std::isfinite(p1.x) || !std::isfinite(p1.y)) return;
  if (p0.y == p1.y) return;
  // Split where the line leaves the bitmap sideways, so the clamped part becomes vertical.
  for (double edge : {0.0, double(width_)}) {
    if ((p0.x < edge) != (p1.x < edge) && p0.x != edge && p1.x != edge) {
      double t = (edge - p0.x) / (p1.x - p0.x);
      TPointF mid{edge, p0.y + (p1.y - p0.y) * t};
      Line(p0, mid);
      Line(mid, p1);
      return;
    }
  }
  double dir = 1;
  if (p0.y > p1.y) {
    std::swap(p0, p1);
    dir = -1;
  }
  if (p1.y <= 0 || p0.y >= height_) return;
  ++lines_;
  if (centreSampling_) {
    CentreLine(p0, p1, dir);
    return;
  }
  double dxdy = (p1.x - p0.x) / (p1.y - p0.y);
  double yStart = std::max(p0.y, 0.0), yEnd = std::min(p1.y, double(height_));
  double x = p0.x + (yStart - p0.y) * dxdy;
  // Rows above the clip are stepped over the same way, so that x comes to each row as it does
  // unclipped.
  int yFirst = int(yStart), yLast = std::min(int(std::ceil(yEnd)), clipY1_);
  if (std::max(yFirst, clipY0_) >= yLast) return;
  yMin_ = yMax_ < yMin_ ? std::max(yFirst, clipY0_) : std::min(yMin_, std::max(yFirst, clipY0_));
  yMax_ = std::max(yMax_, yLast - 1);
  const double maxX = double(width_);
  for (int y = yFirst; y < yLast; ++y) {
    double dy = std::min(double(y + 1), yEnd) - std::max(double(y), yStart);
    double xNext = x + dxdy * dy;
    if (y < clipY0_) {
      x = xNext;
      continue;
    }
    float* row = cells_.data() + size_t(y) * size_t(stride_);
    double d = dy * dir;
    double xa = std::clamp(std::min(x, xNext), 0.0, maxX), xb = std::clamp(std::max(x, xNext), 0.0, maxX);
    int xa0 = int(xa), xb1 = int(std::ceil(xb));
    if (xb1 <= xa0 + 1) {
      // Within one cell: the area right of the line's mid point stays in this cell.
      double mid = 0.5 * (xa + xb) - xa0;
      row[xa0] += float(d * (1 - mid));
      row[xa0 + 1] += float(d * mid);
    } else {
      double s = 1 / (xb - xa);
      double xaf = xa - xa0;
      double a0 = 0.5 * s * (1 - xaf) * (1 - xaf);
      double xbf = xb - xb1 + 1;
      double am = 0.5 * s * xbf * xbf;
      row[xa0] += float(d * a0);
      if (xb1 == xa0 + 2) {
        row[xa0 + 1] += float(d * (1 - a0 - am));
      } else {
        double a1 = s * (1.5 - xaf);
        row[xa0 + 1] += float(d * (a1 - a0));
        for (int xi = xa0 + 2; xi < xb1 - 1; ++xi) row[xi] += float(d * s);
        double a2 = a1 + (xb1 - xa0 - 3) * s;
        row[xb1 - 1] += float(d * (1 - a2 - am));
      }
      row[xb1] += float(d * am);
    }
    Touch(y, xa0, std::min(xb1 + 1, width_ + 1));
    x = xNext;
  }
}

// Without anti-aliasing a pixel is in or out by its centre: the line adds its direction to the
// first pixel whose centre lies right of where it crosses each row's centre line.
void TRasterizer::CentreLine(TPointF p0, TPointF p1, double dir) {
  double dxdy = (p1.x - p0.x) / (p1.y - p0.y);
  int yFirst = std::max(clipY0_, int(std::ceil(p0.y - 0.5)));
  int yEnd = std::min(clipY1_, int(std::ceil(p1.y - 0.5)));
  for (int y = yFirst; y < yEnd; ++y) {
    double x = p0.x + (y + 0.5 - p0.y) * dxdy;
    int cell = int(std::clamp(std::ceil(x - 0.5), 0.0, double(width_)));
    cells_[size_t(y) * size_t(stride_) + size_t(cell)] += float(dir);
    Touch(y, cell, std::min(cell + 1, width_ + 1));
    yMin_ = yMax_ < yMin_ ? y : std::min(yMin_, y);
    yMax_ = std::max(yMax_, y);
  }
}

// Marks cells x0..x1 of a row as written.
void TRasterizer::Touch(int y, int x0, int x1) {
  rowMin_[size_t(y)] = std::min(rowMin_[size_t(y)], x0);
  rowMax_[size_t(y)] = std::max(rowMax_[size_t(y)], x1);
  uint8_t* touched = touched_.data() + size_t(y) * size_t(chunks_);
  for (int c = x0 / kChunk; c <= x1 / kChunk; ++c) touched[c] = 1;
}

// Runs of touched chunks are summed cell by cell; a run of untouched chunks has the coverage
// of the sum coming into it, and none at all (no run) when that is 0.
void TRasterizer::SweepRow(int y, bool nonZero, const TQualityParams& q) {
  runs_.clear();
  int xFirst = rowMin_[size_t(y)], xEnd = std::min(rowMax_[size_t(y)], width_ - 1) + 1;
  float* row = cells_.data() + size_t(y) * size_t(stride_);
  uint8_t* touched = touched_.data() + size_t(y) * size_t(chunks_);
  float sum = 0;
  for (int c = xFirst / kChunk, cEnd = rowMax_[size_t(y)] / kChunk + 1; c < cEnd;) {
    int c1 = c + 1;
    while (c1 < cEnd && touched[c1] == touched[c]) ++c1;
    int a = std::max(c * kChunk, xFirst), b = std::min(c1 * kChunk, stride_);
    if (touched[c]) {
      sum = SweepCells(row + a, coverage_.data() + a, b - a, sum, nonZero, q);
      std::fill(touched + c, touched + c1, uint8_t(0));
      AddRun(a, std::min(b, xEnd) - a, false);
    } else if (uint8_t v = Coverage(sum, nonZero, q)) {
      std::fill(coverage_.data() + a, coverage_.data() + b, v);
      AddRun(a, std::min(b, xEnd) - a, v == 255);
    }
    c = c1;
  }
  rowMin_[size_t(y)] = 1 << 30;
  rowMax_[size_t(y)] = -1;
}

// Only the sum is serial: folding and quantising are separate plain loops the compiler
// turns into vector code (this file is built with -O3; see CMakeLists.txt). Clears the cells.
float TRasterizer::SweepCells(float* row, uint8_t* out, int n, float sum, bool nonZero, const TQualityParams& q) {
  for (int i = 0; i < n; ++i) row[i] = sum += row[i];
  if (nonZero) {
    for (int i = 0; i < n; ++i) row[i] = FoldNonZero(row[i]);
  } else {
    for (int i = 0; i < n; ++i) row[i] = FoldEvenOdd(row[i]);
  }
  if (q.coverageLevels == 1) {
    for (int i = 0; i < n; ++i) out[i] = QuantiseCentre(row[i]);
  } else if (q.coverageLevels >= 256) {
    for (int i = 0; i < n; ++i) out[i] = QuantiseExact(row[i]);
  } else {
    float levels = float(q.coverageLevels), step = 255.0f / levels;
    for (int i = 0; i < n; ++i) out[i] = QuantiseLevels(row[i], levels, step);
  }
  std::fill_n(row, n, 0.0f);
  return sum;
}

void TRasterizer::AddRun(int x, int count, bool full) {
  if (count <= 0) return;
  if (!runs_.empty() && runs_.back().x + runs_.back().count == x && runs_.back().full == full) {
    runs_.back().count += count;
    return;
  }
  runs_.push_back({x, count, full});
}

// Splits a quadratic curve into as many lines as its deviation from the chord needs.
void FlattenQuad(TPointF p0, TPointF p1, TPointF p2, double flatness, std::vector<TPointF>& out) {
  double ddx = p0.x - 2 * p1.x + p2.x, ddy = p0.y - 2 * p1.y + p2.y;
  double dd = std::sqrt(ddx * ddx + ddy * ddy);
  int n = std::isfinite(dd) ? int(std::ceil(std::sqrt(dd / (8 * flatness)))) : 1;
  n = std::clamp(n, 1, 256);
  for (int i = 1; i <= n; ++i) {
    double t = double(i) / n, u = 1 - t;
    out.push_back({u * u * p0.x + 2 * u * t * p1.x + t * t * p2.x, u * u * p0.y + 2 * u * t * p1.y + t * t * p2.y});
  }
}
