#include "Rasterizer_p.h"

#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;

// Adds a closed polygon with positive orientation, so overlapping pieces never cancel.
// Pieces are built in the shape's own space and mapped to the device here, so a stroke scales
// with its shape, unevenly where the shape does.
struct TStrokeSink {
  const TSwfMatrix& toDevice;
  std::vector<TSegment>& lines;
};

void AddPolygon(const TPointF* pts, size_t count, const TStrokeSink& out) {
  double area = 0;
  for (size_t i = 0; i < count; ++i) {
    const TPointF& a = pts[i];
    const TPointF& b = pts[(i + 1) % count];
    area += a.x * b.y - b.x * a.y;
  }
  if (area == 0) return;
  for (size_t i = 0; i < count; ++i) {
    const TPointF& a = pts[i];
    const TPointF& b = pts[(i + 1) % count];
    TPointF da{out.toDevice.MapX(a.x, a.y), out.toDevice.MapY(a.x, a.y)};
    TPointF db{out.toDevice.MapX(b.x, b.y), out.toDevice.MapY(b.x, b.y)};
    if (area > 0) out.lines.push_back({da, db});
    else out.lines.push_back({db, da});
  }
}

int CircleSegments(double radius, double flatness) {
  if (radius <= flatness) return 8;
  double step = 2 * std::acos(1 - flatness / radius);
  int n = int(std::ceil(2 * kPi / step));
  return std::clamp(n, 8, 256);
}

void AddCircle(TPointF c, double r, double flatness, const TStrokeSink& out) {
  int n = CircleSegments(r, flatness);
  std::vector<TPointF> pts(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    double a = 2 * kPi * i / n;
    pts[size_t(i)] = {c.x + r * std::cos(a), c.y + r * std::sin(a)};
  }
  AddPolygon(pts.data(), pts.size(), out);
}

struct TDir {
  double x, y;  // unit direction
};

TDir Direction(TPointF a, TPointF b) {
  double dx = b.x - a.x, dy = b.y - a.y, len = std::sqrt(dx * dx + dy * dy);
  return {dx / len, dy / len};
}

void AddSegment(TPointF a, TPointF b, TDir d, double h, const TStrokeSink& out) {
  double nx = -d.y * h, ny = d.x * h;
  TPointF quad[4] = {{a.x + nx, a.y + ny}, {b.x + nx, b.y + ny}, {b.x - nx, b.y - ny}, {a.x - nx, a.y - ny}};
  AddPolygon(quad, 4, out);
}

// Fills the wedge on the outer side of a corner: a bevel triangle, a round cap, or a miter
// point; a miter reaching past the limit (times the half width, from the corner) is cut off
// square to the corner's bisector there.
void AddJoin(TPointF v, TDir d0, TDir d1, TStrokeJoin join, const TStrokeStyle& style, double flatness, const TStrokeSink& out) {
  double cross = d0.x * d1.y - d0.y * d1.x;
  double dot = d0.x * d1.x + d0.y * d1.y;
  if (std::fabs(cross) < 1e-9 && dot > 0) return;
  double h = style.halfWidth;
  if (join == TStrokeJoin::Round) {
    AddCircle(v, h, flatness, out);
    return;
  }
  double s = cross > 0 ? -1 : 1;
  TPointF p0{v.x - s * d0.y * h, v.y + s * d0.x * h};
  TPointF p1{v.x - s * d1.y * h, v.y + s * d1.x * h};
  if (join == TStrokeJoin::Miter) {
    double mx = -d0.y - d1.y, my = d0.x + d1.x, ml = std::sqrt(mx * mx + my * my);
    if (ml > 1e-9) {
      double cosHalf = ml / 2;  // |n0 + n1| / 2 for unit normals
      if (1 / cosHalf <= style.miterLimit) {
        double k = h / cosHalf / ml;
        TPointF m{v.x + s * mx * k, v.y + s * my * k};
        TPointF quad[4] = {v, p0, m, p1};
        AddPolygon(quad, 4, out);
        return;
      }
      // Along each outer edge from p0 (forwards) and p1 (backwards) to the cut line.
      TDir u{s * mx / ml, s * my / ml};
      double reach = style.miterLimit * h - h * cosHalf, along = d0.x * u.x + d0.y * u.y;
      if (along > 1e-9) {
        double t = reach / along;
        TPointF cut[5] = {v, p0, {p0.x + d0.x * t, p0.y + d0.y * t}, {p1.x - d1.x * t, p1.y - d1.y * t}, p1};
        AddPolygon(cut, 5, out);
        return;
      }
    }
  }
  TPointF tri[3] = {v, p0, p1};
  AddPolygon(tri, 3, out);
}

void AddCap(TPointF p, TDir outward, TStrokeCap cap, double h, double flatness, const TStrokeSink& out) {
  if (cap == TStrokeCap::Round) {
    AddCircle(p, h, flatness, out);
  } else if (cap == TStrokeCap::Square) {
    TPointF end{p.x + outward.x * h, p.y + outward.y * h};
    AddSegment(p, end, outward, h, out);
  }
}

}  // namespace

// Turns a polyline into overlapping closed pieces (segment quads, joins, caps); the union is
// the stroke under the non-zero rule. A path of zero length still shows its caps as a dot.
void StrokePolyline(const TPolyline& line, const TStrokeStyle& style, double flatness, const TSwfMatrix& toDevice, std::vector<TSegment>& lines) {
  TStrokeSink out{toDevice, lines};
  std::vector<TPointF> pts;
  std::vector<bool> smooth;
  for (size_t i = 0; i < line.points.size(); ++i) {
    const TPointF& p = line.points[i];
    if (!pts.empty() && std::fabs(p.x - pts.back().x) < 1e-6 && std::fabs(p.y - pts.back().y) < 1e-6) continue;
    pts.push_back(p);
    smooth.push_back(i < line.smooth.size() && line.smooth[i]);
  }
  double h = style.halfWidth;
  if (pts.empty()) return;
  if (pts.size() == 1) {
    if (style.startCap == TStrokeCap::Round) AddCircle(pts[0], h, flatness, out);
    else if (style.startCap == TStrokeCap::Square) {
      TPointF sq[4] = {{pts[0].x - h, pts[0].y - h}, {pts[0].x + h, pts[0].y - h}, {pts[0].x + h, pts[0].y + h}, {pts[0].x - h, pts[0].y + h}};
      AddPolygon(sq, 4, out);
    }
    return;
  }
  bool closed = line.closed && pts.size() > 2;
  if (closed && std::fabs(pts.front().x - pts.back().x) < 1e-6 && std::fabs(pts.front().y - pts.back().y) < 1e-6) {
    pts.pop_back();
    smooth.pop_back();
  }
  size_t n = pts.size();
  size_t segments = closed ? n : n - 1;
  std::vector<TDir> dirs(segments);
  for (size_t i = 0; i < segments; ++i) {
    dirs[i] = Direction(pts[i], pts[(i + 1) % n]);
    AddSegment(pts[i], pts[(i + 1) % n], dirs[i], h, out);
  }
  for (size_t i = closed ? 0 : 1; i < (closed ? n : n - 1); ++i) {
    TDir d0 = dirs[(i + segments - 1) % segments], d1 = dirs[i % segments];
    TStrokeJoin join = smooth[i] ? TStrokeJoin::Bevel : style.join;
    AddJoin(pts[i], d0, d1, join, style, flatness, out);
  }
  if (!closed) {
    AddCap(pts[0], {-dirs[0].x, -dirs[0].y}, style.startCap, h, flatness, out);
    AddCap(pts[n - 1], dirs[segments - 1], style.endCap, h, flatness, out);
  }
}
