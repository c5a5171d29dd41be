// flash.display.BitmapData for scripts: an image of 32-bit ARGB pixels kept unmultiplied, with
// the reference's size limits, pixel access, fills, the threshold test and hit tests.
#include "Avm1Builtins.h"
#include "Avm1Geom.h"
#include "Avm1Machine.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

using TArgs = std::span<const TAvmValue>;

// A missing argument reads as undefined, so the methods below need no count check; those where
// absence has its own default look at args.size() instead.
TAvmValue Arg(TArgs args, size_t i) { return i < args.size() ? args[i] : TAvmValue(); }

// Lives in the `host` of the script object, which owns it. `pixels` holds width * height entries
// from construction on, and an opaque bitmap keeps 0xFF in the top byte of each one, which is why
// writes of new colours go through Stored.
struct TBitmapData : TAvmHostData {
  int width = 0, height = 0;
  bool transparent = true;
  std::vector<uint32_t> pixels;  // ARGB, row by row

  // At does no range check of its own, so a caller must test Inside first or loop over an area
  // already cut to the bitmap.
  bool Inside(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
  uint32_t& At(int x, int y) { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
  // In an opaque bitmap 0x00123456 is stored as 0xFF123456; a transparent one keeps the alpha it
  // is given.
  uint32_t Stored(uint32_t argb) const { return transparent ? argb : argb | 0xFF000000u; }
};

// Null for a primitive, for an object with other host data and for a disposed bitmap, whose host
// is empty. Each method tests for this before it touches pixels.
TBitmapData* BitmapOf(const TAvmValue& v) {
  return v.IsObject() ? dynamic_cast<TBitmapData*>(v.object->host.get()) : nullptr;
}

// The largest bitmap a movie of this version may make.
bool SizeAllowed(int version, int width, int height) {
  if (width <= 0 || height <= 0) return false;
  if (version < 10) return width <= 2880 && height <= 2880;
  // Both sides and the area are limited: 4095 x 4097 is exactly 16777215 and passes, while 4096 x
  // 4096 is one pixel too many.
  return width <= 8191 && height <= 8191 && int64_t(width) * height <= 16777215;
}

int Int(TAvm1& m, const TAvmValue& v) { return ScriptInt(m.ToNumber(v)); }
// Wraps to 32 bits, so the negative numbers that GetPixel32 gives can be passed back as colours:
// -1 becomes 0xFFFFFFFF.
uint32_t Color(TAvm1& m, const TAvmValue& v) { return ToUint32(m.ToNumber(v)); }

// An area given as an object with x, y, width and height, cut to the bitmap.
struct TArea {
  // Half open: x1 and y1 are the first column and row past the area, so equal edges mean it is
  // empty.
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};
// Each edge is clamped separately, so a part hanging over the left side is cut off, not shifted: x
// = -5 with width 8 gives columns 0 to 2. A negative width or height counts as 0 and gives an
// empty area.
TArea AreaOf(TAvm1& m, const TAvmValue& rect, const TBitmapData& b) {
  int x = Int(m, m.GetMember(rect, "x")), y = Int(m, m.GetMember(rect, "y"));
  int w = Int(m, m.GetMember(rect, "width")), h = Int(m, m.GetMember(rect, "height"));
  return {std::clamp(x, 0, b.width), std::clamp(y, 0, b.height), std::clamp(x + std::max(w, 0), 0, b.width),
          std::clamp(y + std::max(h, 0), 0, b.height)};
}

// Makes and returns its own object instead of filling in `this`, which lets Clone call it directly
// with an undefined self. A refused size gives undefined and no object.
TAvmValue BitmapConstruct(TAvm1& m, const TAvmValue&, TArgs args) {
  int width = Int(m, Arg(args, 0)), height = Int(m, Arg(args, 1));
  if (!SizeAllowed(m.Version(), width, height)) return TAvmValue();
  auto data = std::make_unique<TBitmapData>();
  data->width = width;
  data->height = height;
  data->transparent = args.size() < 3 || m.ToBoolean(args[2]);
  // Without a fill argument the bitmap starts opaque white, even when it is transparent.
  uint32_t fill = args.size() < 4 ? 0xFFFFFFFFu : Color(m, args[3]);
  data->pixels.assign(size_t(width) * size_t(height), data->Stored(fill));
  // The prototype is looked up by name at each call, so it is the one scripts see at that moment;
  // if the lookup finds no object, the bitmap inherits from Object.
  TAvmValue prototype = m.GetMember(m.GetMember(m.Get(m.global, "flash"), "display"), "BitmapData");
  prototype = m.GetMember(prototype, "prototype");
  TAvmObject* object = m.NewObject(prototype.IsObject() ? prototype.object : m.objectProto);
  object->host = std::move(data);
  return object;
}

// The size and transparency getters answer -1 once the bitmap is disposed.
TAvmValue Width(TAvm1&, const TAvmValue& self, TArgs) {
  TBitmapData* b = BitmapOf(self);
  return b ? b->width : -1;
}
TAvmValue Height(TAvm1&, const TAvmValue& self, TArgs) {
  TBitmapData* b = BitmapOf(self);
  return b ? b->height : -1;
}
TAvmValue Transparent(TAvm1&, const TAvmValue& self, TArgs) {
  TBitmapData* b = BitmapOf(self);
  return b ? TAvmValue(b->transparent) : TAvmValue(-1);
}
TAvmValue Rectangle(TAvm1& m, const TAvmValue& self, TArgs) {
  TBitmapData* b = BitmapOf(self);
  if (!b) return -1;
  TAvmValue size[] = {0.0, 0.0, b->width, b->height};
  return m.Construct(GeomClass(m, "Rectangle"), size);
}

// Gives the colour without its alpha, and 0 outside the bitmap, which cannot be told from a black
// pixel.
TAvmValue GetPixel(TAvm1& m, const TAvmValue& self, TArgs args) {
  TBitmapData* b = BitmapOf(self);
  int x = Int(m, Arg(args, 0)), y = Int(m, Arg(args, 1));
  if (!b) return -1;
  return b->Inside(x, y) ? double(b->At(x, y) & 0xFFFFFF) : 0.0;
}
// Alpha is included and the value is signed: opaque white, 0xFFFFFFFF, comes back as -1.
TAvmValue GetPixel32(TAvm1& m, const TAvmValue& self, TArgs args) {
  TBitmapData* b = BitmapOf(self);
  int x = Int(m, Arg(args, 0)), y = Int(m, Arg(args, 1));
  if (!b) return -1;
  return b->Inside(x, y) ? double(int32_t(b->At(x, y))) : 0.0;
}
// Replaces the colour but keeps the alpha already there: 0x80112233 set to 0xFFAABBCC becomes
// 0x80AABBCC.
TAvmValue SetPixel(TAvm1& m, const TAvmValue& self, TArgs args) {
  TBitmapData* b = BitmapOf(self);
  int x = Int(m, Arg(args, 0)), y = Int(m, Arg(args, 1));
  if (b && b->Inside(x, y)) b->At(x, y) = (b->At(x, y) & 0xFF000000u) | (Color(m, Arg(args, 2)) & 0xFFFFFF);
  return TAvmValue();
}
TAvmValue SetPixel32(TAvm1& m, const TAvmValue& self, TArgs args) {
  TBitmapData* b = BitmapOf(self);
  int x = Int(m, Arg(args, 0)), y = Int(m, Arg(args, 1));
  if (b && b->Inside(x, y)) b->At(x, y) = b->Stored(Color(m, Arg(args, 2)));
  return TAvmValue();
}

// Overwrites the pixels, alpha included, without blending. The area is already cut to the bitmap,
// so the loop needs no Inside test.
TAvmValue FillRect(TAvm1& m, const TAvmValue& self, TArgs args) {
  TBitmapData* b = BitmapOf(self);
  if (!b || !Arg(args, 0).IsObject()) return TAvmValue();
  TArea a = AreaOf(m, args[0], *b);
  uint32_t color = b->Stored(Color(m, Arg(args, 1)));
  for (int y = a.y0; y < a.y1; ++y)
    for (int x = a.x0; x < a.x1; ++x) b->At(x, y) = color;
  return TAvmValue();
}

// Pixels of the source area that pass `(pixel & mask) op (threshold & mask)` take `color` in this
// bitmap at the destination point; the others are copied when asked. Gives how many passed.
TAvmValue Threshold(TAvm1& m, const TAvmValue& self, TArgs args) {
  TBitmapData* b = BitmapOf(self);
  TBitmapData* source = BitmapOf(Arg(args, 0));
  if (!b || !source || !Arg(args, 1).IsObject()) return 0;
  std::string op = m.ToString(Arg(args, 3));
  uint32_t mask = args.size() > 6 ? Color(m, args[6]) : 0xFFFFFFFFu;
  uint32_t threshold = Color(m, Arg(args, 4)) & mask;
  uint32_t color = b->Stored(args.size() > 5 ? Color(m, args[5]) : 0);
  bool copySource = args.size() > 7 && m.ToBoolean(args[7]);
  // Compares unsigned values, so a high alpha counts as large, not negative. An unknown operator
  // gives -1, apart from the 0 and 1 of a real answer.
  auto test = [&](uint32_t v) -> int {
    if (op == "<") return v < threshold;
    if (op == "<=") return v <= threshold;
    if (op == ">") return v > threshold;
    if (op == ">=") return v >= threshold;
    if (op == "==") return v == threshold;
    if (op == "!=") return v != threshold;
    return -1;
  };
  // Any value would do for this probe: it only finds out whether the operator is known, before a
  // pixel is changed.
  if (test(0) < 0) return 0;
  TArea a = AreaOf(m, args[1], *source);
  TAvmValue to = Arg(args, 2);  // a missing point is (0, 0)
  // The shift uses the rectangle's own corner, not the clipped one, so clipping does not move the
  // picture: with x = -5 and a destination of 10, dx is 15 and source column 0 lands in column 15.
  int dx = Int(m, m.GetMember(to, "x")) - Int(m, m.GetMember(args[1], "x"));
  int dy = Int(m, m.GetMember(to, "y")) - Int(m, m.GetMember(args[1], "y"));
  std::vector<uint32_t> from = source->pixels;  // the source may be this bitmap
  int count = 0;
  for (int y = a.y0; y < a.y1; ++y)
    for (int x = a.x0; x < a.x1; ++x) {
      // Pixels that would land outside this bitmap are neither written nor counted.
      if (!b->Inside(x + dx, y + dy)) continue;
      uint32_t pixel = from[size_t(y) * size_t(source->width) + size_t(x)];
      if (test(pixel & mask) > 0) {
        b->At(x + dx, y + dy) = color;
        ++count;
      } else if (copySource) {
        // The whole source pixel is copied, not its masked value.
        b->At(x + dx, y + dy) = b->Stored(pixel);
      }
    }
  return count;
}

// hitTest(firstPoint, alphaThreshold, point or rectangle): whether a pixel there is opaque enough.
TAvmValue HitTest(TAvm1& m, const TAvmValue& self, TArgs args) {
  TBitmapData* b = BitmapOf(self);
  TAvmValue other = Arg(args, 2);
  if (!b || !Arg(args, 0).IsObject() || !other.IsObject()) return false;
  int ox = Int(m, m.GetMember(args[0], "x")), oy = Int(m, m.GetMember(args[0], "y"));
  uint32_t threshold = std::max<uint32_t>(Color(m, Arg(args, 1)) & 0xFF, 1);  // a clear pixel never hits
  auto hit = [&](int x, int y) { return b->Inside(x, y) && (b->At(x, y) >> 24) >= threshold; };
  TAvmValue rectangle = GeomClass(m, "Rectangle");
  // Only an instance of Rectangle is tested as an area; any other object is read as a point. Both
  // are given in the space of the first point: with the bitmap at (10, 10), the point (12, 11)
  // tests pixel (2, 1).
  if (rectangle.IsObject() && m.InstanceOf(other, rectangle.object)) {
    int x = Int(m, m.GetMember(other, "x")) - ox, y = Int(m, m.GetMember(other, "y")) - oy;
    int w = Int(m, m.GetMember(other, "width")), h = Int(m, m.GetMember(other, "height"));
    for (int j = std::max(y, 0); j < std::min(y + h, b->height); ++j)
      for (int i = std::max(x, 0); i < std::min(x + w, b->width); ++i)
        if (hit(i, j)) return true;
    return false;
  }
  return hit(Int(m, m.GetMember(other, "x")) - ox, Int(m, m.GetMember(other, "y")) - oy);
}

TAvmValue Clone(TAvm1& m, const TAvmValue& self, TArgs) {
  TBitmapData* b = BitmapOf(self);
  if (!b) return TAvmValue();
  TAvmValue size[] = {b->width, b->height, b->transparent, 0.0};
  TAvmValue copy = BitmapConstruct(m, TAvmValue(), size);
  // The new bitmap was filled with 0 only to get its size; its pixels are replaced here. Both
  // sizes match, so the width * height rule holds.
  if (TBitmapData* c = BitmapOf(copy)) c->pixels = b->pixels;
  return copy;
}

// Frees the pixels at once while the script object lives on. From then on BitmapOf gives null for
// it, and a second call does nothing.
TAvmValue Dispose(TAvm1&, const TAvmValue& self, TArgs) {
  if (BitmapOf(self)) self.object->host.reset();
  return TAvmValue();
}

}  // namespace

void InstallBitmapData(TAvm1& m) {
  TAvmObject* ctor = m.NewClassIn(m.Package("display"), "BitmapData", BitmapConstruct,
                                {{"getPixel", GetPixel}, {"getPixel32", GetPixel32}, {"setPixel", SetPixel},
                                 {"setPixel32", SetPixel32}, {"fillRect", FillRect}, {"threshold", Threshold},
                                 {"hitTest", HitTest}, {"clone", Clone}, {"dispose", Dispose}});
  // NewClassIn sets BitmapConstruct as the call function only and leaves the construct function
  // null, so it is set here as well.
  ctor->function->construct = BitmapConstruct;
  TAvmObject* prototype = m.Get(ctor, "prototype").object;
  const TAvm1::TNamedNative getters[] = {{"width", Width}, {"height", Height}, {"transparent", Transparent},
                                  {"rectangle", Rectangle}};
  // Properties without a stored value or a setter: each read runs the native with the bitmap as
  // self.
  for (auto& [name, get] : getters) prototype->SetOwn(name, TAvmValue(), kDontEnum).getter = m.NewNative(get);
  const std::pair<const char*, double> channels[] = {{"RED_CHANNEL", 1}, {"GREEN_CHANNEL", 2}, {"BLUE_CHANNEL", 4},
                                                     {"ALPHA_CHANNEL", 8}};
  for (auto& [name, value] : channels) ctor->SetOwn(name, value);
}
