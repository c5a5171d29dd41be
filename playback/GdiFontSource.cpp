/*
 * Turns characters of a system font into vector shapes. Font() selects the face through a
 * TGdiFontDc, asks GDI for the metrics and for each character's outline, and hands the raw outline
 * bytes to OutlineShape, which makes edges of them. The result is a TFont whose codes, advances
 * and glyphs run in parallel. It is null when the DC, the font or its metrics can't be had, while
 * a character whose outline size can't be read is just left out.
 */
#include "GdiFontSource.h"

#include <windows.h>

#include <cmath>
#include <mutex>
#include <optional>
#include <vector>

#include "GdiScope.h"
#include "Handle.h"

namespace {

// Font units per em. The font is created at this height and emSquare is set to it, so GDI's
// coordinates go into the shapes without scaling.
constexpr int kEm = 1024;

// The generic names movies use for device fonts, and the system's faces for them.
constexpr std::pair<const char*, const char*> kGenericFaces[] = {
  {"_sans", "Arial"}, {"_serif", "Times New Roman"}, {"_typewriter", "Courier New"},
};

// FIXED is a signed whole part plus an unsigned fraction, so -1.5 comes as value -2 and fract
// 32768: -2 + 0.5.
double Fixed(FIXED f) {
  return f.value + f.fract / 65536.0;
}

// A memory DC with the font selected into it, released together.
class TGdiFontDc {
public:
  TGdiFontDc(const std::string& face, bool bold, bool italic) : dc_(CreateCompatibleDC(nullptr)) {
    LOGFONTA lf{};
    // A negative height asks for the em height; a positive one would include the internal leading
    // and make the glyphs smaller than emSquare says.
    lf.lfHeight = -kEm;
    lf.lfWeight = bold ? FW_BOLD : FW_NORMAL;
    lf.lfItalic = italic;
    lf.lfCharSet = DEFAULT_CHARSET;
    lf.lfOutPrecision = OUT_TT_ONLY_PRECIS;
    lf.lfQuality = ANTIALIASED_QUALITY;
    std::string name = face.empty() ? "Arial" : face;
    for (auto [generic, system] : kGenericFaces)
      if (name == generic) name = system;
    // Cuts the name to 31 characters and a terminator, the room lfFaceName has.
    lstrcpynA(lf.lfFaceName, name.c_str(), LF_FACESIZE);
    font_.Reset(CreateFontIndirectA(&lf));
    if (dc_ && font_) selected_.emplace(dc_.Get(), font_.Get());
  }
  HDC Dc() const { return selected_ ? dc_.Get() : nullptr; }
private:
  // The order matters: members are destroyed from the last to the first, so the selection ends
  // before the font and the DC are deleted.
  TMemoryDC dc_;
  TGdiObject font_;
  std::optional<TSelectObject> selected_;
};

// A glyph outline as GDI gives it (polygons of lines and quadratic B-splines, y up) as edges
// of a shape, y down, filled by the non-zero rule.
TShape OutlineShape(const std::vector<uint8_t>& buffer) {
  TShape shape;
  shape.nonZero = true;
  shape.layers.emplace_back();
  auto& edges = shape.layers[0].edges;
  // Flips y and rounds to whole units. Neighbouring edges round the same end point to the same
  // value, so the outline stays closed.
  auto add = [&](double x0, double y0, double cx, double cy, double x1, double y1, bool curve) {
    auto t = [](double v) { return int32_t(std::lround(v)); };
    edges.push_back({t(x0), t(-y0), t(cx), t(-cy), t(x1), t(-y1), curve, 1, 0, 0});
  };
  size_t at = 0;
  while (at + sizeof(TTPOLYGONHEADER) <= buffer.size()) {
    TTPOLYGONHEADER head;
    memcpy(&head, buffer.data() + at, sizeof head);
    // A cb smaller than its header would not move the loop forward, and one past the buffer would
    // read outside it.
    if (head.cb < sizeof head || at + head.cb > buffer.size()) break;
    double startX = Fixed(head.pfxStart.x), startY = Fixed(head.pfxStart.y), x = startX, y = startY;
    size_t p = at + sizeof head, end = at + head.cb;
    while (p + 4 <= end) {
      WORD type, count;
      memcpy(&type, buffer.data() + p, 2);
      memcpy(&count, buffer.data() + p + 2, 2);
      p += 4;
      // A record is 4 bytes of type and count, then count points of 8 bytes; one that runs past
      // its polygon ends that polygon.
      if (p + size_t(count) * sizeof(POINTFX) > end) break;
      std::vector<POINTFX> pts(count);
      memcpy(pts.data(), buffer.data() + p, size_t(count) * sizeof(POINTFX));
      p += size_t(count) * sizeof(POINTFX);
      for (size_t k = 0; k < pts.size(); ++k) {
        double px = Fixed(pts[k].x), py = Fixed(pts[k].y);
        if (type == TT_PRIM_LINE) {
          // A straight edge gets its midpoint as control point.
          add(x, y, (x + px) / 2, (y + py) / 2, px, py, false);
          x = px;
          y = py;
          continue;
        }
        if (type == TT_PRIM_CSPLINE) {
          // A cubic (fonts with PostScript outlines) as one quadratic through its mid control.
          if (k + 2 >= pts.size()) break;
          double c2x = Fixed(pts[k + 1].x), c2y = Fixed(pts[k + 1].y), ex = Fixed(pts[k + 2].x), ey = Fixed(pts[k + 2].y);
          // Control = (3(c1 + c2) - start - end) / 4 on each axis. With start 0, controls 20 and
          // 40 and end 60 it gives (180 - 60) / 4 = 30, the exact control if the cubic was a
          // raised quadratic.
          add(x, y, (3 * (px + c2x) - x - ex) / 4, (3 * (py + c2y) - y - ey) / 4, ex, ey, true);
          x = ex;
          y = ey;
          k += 2;
          continue;
        }
        // Quadratic B-spline: every point but the last is a control point, and the curve
        // passes half way between neighbouring control points.
        if (k + 1 == pts.size()) break;
        double nx = Fixed(pts[k + 1].x), ny = Fixed(pts[k + 1].y);
        // With points A, B, C after start S this makes two curves: S to the middle of A and B with
        // control A, then on to C with control B.
        bool last = k + 2 == pts.size();
        double ex = last ? nx : (px + nx) / 2, ey = last ? ny : (py + ny) / 2;
        add(x, y, px, py, ex, ey, true);
        x = ex;
        y = ey;
      }
    }
    // GDI leaves the closing line implicit. Both ends are exact conversions of fixed-point values,
    // so comparing doubles for equality works here.
    if (x != startX || y != startY) add(x, y, (x + startX) / 2, (y + startY) / 2, startX, startY, false);
    at = end;
  }
  return shape;
}

class TGdiFontSource : public TDeviceFontSource {
public:
  std::shared_ptr<TFont> Font(const std::string& face, bool bold, bool italic, const std::vector<uint16_t>& codes) override {
    std::lock_guard<std::mutex> lock(mutex_);
    TGdiFontDc gdi(face, bold, italic);
    HDC dc = gdi.Dc();
    TEXTMETRICA metrics{};
    if (!dc || !GetTextMetricsA(dc, &metrics)) return nullptr;
    auto font = std::make_shared<TFont>();
    font->name = face;
    font->bold = bold;
    font->italic = italic;
    font->emSquare = kEm;
    font->ascent = metrics.tmAscent;
    font->descent = metrics.tmDescent;
    font->leading = metrics.tmExternalLeading;
    const MAT2 identity = {{0, 1}, {0, 0}, {0, 0}, {0, 1}};
    for (uint16_t code : codes) {
      // A code asked for twice is added once.
      if (font->GlyphOf(code) >= 0) continue;
      GLYPHMETRICS gm{};
      // With no buffer the call returns the size needed. Zero is a valid answer for a blank such
      // as the space: it gets an empty shape but keeps its advance.
      DWORD size = GetGlyphOutlineW(dc, code, GGO_NATIVE | GGO_UNHINTED, &gm, 0, nullptr, &identity);
      std::vector<uint8_t> buffer(size == GDI_ERROR ? 0 : size);
      if (size != GDI_ERROR && size > 0 && GetGlyphOutlineW(dc, code, GGO_NATIVE | GGO_UNHINTED, &gm, size, buffer.data(), &identity) == GDI_ERROR)
        buffer.clear();
      if (size == GDI_ERROR) continue;
      font->codes.push_back(code);
      font->advances.push_back(int16_t(gm.gmCellIncX));
      font->glyphs.push_back(OutlineShape(buffer));
    }
    return font;
  }
private:
  std::mutex mutex_;
};

}  // namespace

std::shared_ptr<TDeviceFontSource> GdiFontSource() {
  return std::make_shared<TGdiFontSource>();
}
