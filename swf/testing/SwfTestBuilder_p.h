/*
 * Builds SWF bytes in memory from the bottom up. A bit writer packs fields, tag functions wrap a
 * finished body in a header, and `Join` strings tags together for `Movie`, which adds the file
 * header. Nesting works by value: a sprite, button or movie receives complete byte vectors, so
 * inner parts must be built first. Lengths and offsets come from the built bytes, but geometry,
 * counts and ids are written as given. Callers supply the end tag for a sprite's or movie's tag
 * list themselves.
 */
#pragma once
// Test helper: writes small movies tag by tag, so tests state their input in a few lines.
#include "SwfFilter.h"
#include "SwfTypes.h"

#include <zlib.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

// Packs bits from the top of each byte down, while the 16- and 32-bit writers put the low byte
// first. The byte-sized writers align before writing, so they may follow bit fields directly.
class TBitWriter {
public:
  std::vector<uint8_t> bytes;
  // Writes the low `bits` bits of `value`, highest first; higher bits are dropped silently. On an
  // empty writer, UB(5, 3) gives the byte 0xA0 and leaves `used_` at 3.
  void UB(uint32_t value, int bits) {
    for (int i = bits - 1; i >= 0; --i) {
      if (used_ == 0) bytes.push_back(0);
      if ((value >> i) & 1) bytes.back() |= uint8_t(0x80 >> used_);
      used_ = (used_ + 1) & 7;
    }
  }
  // Two's complement in `bits` bits, so SB(-1, 4) writes 1111. The 32-bit case is separate because
  // shifting a 32-bit value by 32 is undefined.
  void SB(int32_t value, int bits) { UB(uint32_t(value) & (bits == 32 ? ~0u : (1u << bits) - 1), bits); }
  // Adds no byte: the unused bits of the last one are already zero, and the next write opens a new
  // byte. Calling it twice is harmless.
  void Align() { used_ = 0; }
  void U8(uint8_t v) { Align(); bytes.push_back(v); }
  void U16(uint16_t v) { U8(uint8_t(v)); U8(uint8_t(v >> 8)); }
  void U32(uint32_t v) { U16(uint16_t(v)); U16(uint16_t(v >> 16)); }
  void Str(const std::string& s) { for (char c : s) U8(uint8_t(c)); U8(0); }
  void Append(const std::vector<uint8_t>& more) { Align(); bytes.insert(bytes.end(), more.begin(), more.end()); }
  // The order is both x values, then both y values, not two corners. The width itself is stored in
  // 5 bits, so `bits` can be at most 31; the default 20 holds -524288 to 524287 twips.
  void Rect(int32_t x0, int32_t x1, int32_t y0, int32_t y1, int bits = 20) {
    Align();
    UB(uint32_t(bits), 5);
    SB(x0, bits); SB(x1, bits); SB(y0, bits); SB(y1, bits);
    Align();
  }
  // Translation only, or scale + translation.
  void Matrix(int32_t tx = 0, int32_t ty = 0, double scaleX = 1, double scaleY = 1) {
    Align();
    bool scaled = scaleX != 1 || scaleY != 1;
    UB(scaled, 1);
    // Scales are 16.16 fixed point in 24 signed bits, so they must lie from -128 to just under
    // 128; 1.5 becomes 98304.
    if (scaled) { UB(24, 5); SB(int32_t(scaleX * 65536), 24); SB(int32_t(scaleY * 65536), 24); }
    // No rotation or skew terms follow.
    UB(0, 1);
    UB(24, 5); SB(tx, 24); SB(ty, 24);
    Align();
  }
private:
  // Bits taken in the last byte, 0 to 7. Zero means the next bit starts a new byte.
  int used_ = 0;
};

inline std::vector<uint8_t> Zlib(const std::vector<uint8_t>& data) {
  // `size` goes in as the buffer's capacity and comes back as the compressed length, hence the
  // resize afterwards. `compressBound` covers the worst case, so the buffer can't be too small.
  uLongf size = compressBound(uLong(data.size()));
  std::vector<uint8_t> out(size);
  compress2(out.data(), &size, data.data(), uLong(data.size()), 9);
  out.resize(size);
  return out;
}

// Puts the code in the upper ten bits of a 16-bit word and the length in the lower six. A
// three-byte body with code 9 gives 9 * 64 + 3 = 0x0243, stored as 43 02. Length 63 is the mark
// for a 32-bit length that follows, so a body of exactly 63 bytes already needs the long form.
inline std::vector<uint8_t> Tag(uint16_t code, const std::vector<uint8_t>& body, bool longForm = false) {
  TBitWriter w;
  if (body.size() < 63 && !longForm) {
    w.U16(uint16_t(code << 6 | body.size()));
  } else {
    w.U16(uint16_t(code << 6 | 0x3F));
    w.U32(uint32_t(body.size()));
  }
  w.Append(body);
  return w.bytes;
}

inline std::vector<uint8_t> Join(std::initializer_list<std::vector<uint8_t>> parts) {
  std::vector<uint8_t> all;
  for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

inline std::vector<uint8_t> ShowFrame() { return Tag(1, {}); }
inline std::vector<uint8_t> End() { return {0, 0}; }

inline std::vector<uint8_t> Background(uint8_t r, uint8_t g, uint8_t b) { return Tag(9, {r, g, b}); }

// A DefineShape3 of closed polygons (twips) with fill 1 on the right of each as drawn.
struct TTestPolygon {
  std::vector<std::pair<int32_t, int32_t>> points;
  uint16_t fill0 = 0, fill1 = 1, line = 0;
};

// Writes the index widths, then for each polygon a style change with a move and its edges, then
// the end record. Every polygon needs at least one point. Style indexes have two bits, so only 0
// to 3 can be expressed.
inline void ShapeRecords(TBitWriter& w, const std::vector<TTestPolygon>& polygons) {
  w.U8(0x22);  // two fill bits, two line bits
  for (const auto& poly : polygons) {
    w.UB(0, 1);
    w.UB(0b01111, 5);  // line, fill1, fill0, move
    // The move is absolute, from the shape's origin, whereas the edges below are steps from the
    // previous point.
    w.UB(20, 5); w.SB(poly.points[0].first, 20); w.SB(poly.points[0].second, 20);
    w.UB(poly.fill0, 2); w.UB(poly.fill1, 2); w.UB(poly.line, 2);
    for (size_t i = 1; i < poly.points.size(); ++i) {
      // The four-bit field holds the width less two, so 15 stands for 17 bits. A step must
      // therefore stay within -65536 to 65535 twips on either axis.
      w.UB(1, 1); w.UB(1, 1); w.UB(15, 4); w.UB(1, 1);  // straight, 17 bits, general line
      w.SB(poly.points[i].first - poly.points[i - 1].first, 17);
      w.SB(poly.points[i].second - poly.points[i - 1].second, 17);
    }
  }
  // A non-edge record with all five flags clear ends the shape.
  w.UB(0, 6);
  w.Align();
}

inline std::vector<uint8_t> DefineShape3(uint16_t id, std::vector<TRgba> fills, const std::vector<TTestPolygon>& polygons,
                                         std::vector<std::pair<uint16_t, TRgba>> lines = {}) {
  TBitWriter w;
  w.U16(id);
  // Fixed bounds of 1000 by 1000 pixels, not derived from the polygons.
  w.Rect(0, 20000, 0, 20000);
  // The count is one byte, and 255 is the format's escape to a longer count, so keep to 254 styles
  // or fewer.
  w.U8(uint8_t(fills.size()));
  for (TRgba c : fills) { w.U8(0); w.U8(c.r); w.U8(c.g); w.U8(c.b); w.U8(c.a); }
  w.U8(uint8_t(lines.size()));
  for (auto [width, c] : lines) { w.U16(width); w.U8(c.r); w.U8(c.g); w.U8(c.b); w.U8(c.a); }
  ShapeRecords(w, polygons);
  return Tag(32, w.bytes);
}

// A DefineShape4 of strokes only (LINESTYLE2). A line style with gradient stops is filled with
// a linear gradient running left to right across `gradientTwips` from x = 0; one with a bitmap
// is filled with that bitmap from (0, 0), `bitmapTwips` per bitmap pixel.
struct TTestLineStyle {
  uint16_t width = 20;
  TRgba color{0, 0, 0, 255};
  uint8_t join = 0;  // 0 round, 1 bevel, 2 miter
  double miterLimit = 3;
  uint8_t cap = 0;  // both ends: 0 round, 1 none, 2 square
  bool noHScale = false, noVScale = false, pixelHinting = false;
  std::vector<std::pair<uint8_t, TRgba>> gradient;
  int32_t gradientTwips = 400;
  uint16_t bitmapId = 0;
  uint8_t bitmapFillType = 0x41;  // 0x40 repeating, 0x41 clipped; +2 unsmoothed
  double bitmapTwips = 20;
};

inline std::vector<uint8_t> DefineShape4(uint16_t id, const std::vector<TTestLineStyle>& lines, const std::vector<TTestPolygon>& polygons) {
  TBitWriter w;
  w.U16(id);
  w.Rect(0, 20000, 0, 20000);
  // The second rectangle is the edge bounds, which leave out stroke width.
  w.Rect(0, 20000, 0, 20000);
  w.U8(0);  // no winding rule, no stroke hints
  w.U8(0);  // no fill styles
  w.U8(uint8_t(lines.size()));
  for (const TTestLineStyle& l : lines) {
    w.U16(l.width);
    bool filled = !l.gradient.empty() || l.bitmapId;
    // The start cap and join take the top four bits, then come the fill flag, the two no-scale
    // flags and pixel hinting. The next byte holds the end cap in its low bits.
    w.U8(uint8_t(l.cap << 6 | l.join << 4 | (filled ? 8 : 0) | l.noHScale << 2 | l.noVScale << 1 | l.pixelHinting));
    w.U8(l.cap);
    // An 8.8 fixed-point field that exists for miter joins alone; writing it for other joins would
    // shift everything after it. A limit of 3 is stored as 768.
    if (l.join == 2) w.U16(uint16_t(l.miterLimit * 256));
    if (l.bitmapId) {
      w.U8(l.bitmapFillType);
      w.U16(l.bitmapId);
      w.Matrix(0, 0, l.bitmapTwips, l.bitmapTwips);
      continue;
    }
    if (!filled) {
      w.U8(l.color.r); w.U8(l.color.g); w.U8(l.color.b); w.U8(l.color.a);
      continue;
    }
    w.U8(0x10);
    // Gradient space runs from -16384 to 16384. With 400 twips the scale is 400 / 32768, which
    // maps that range to -200..200, and the shift of 200 moves it to 0..400.
    w.Matrix(l.gradientTwips / 2, 0, l.gradientTwips / 32768.0, l.gradientTwips / 32768.0);
    w.U8(uint8_t(l.gradient.size()));
    for (auto [ratio, c] : l.gradient) { w.U8(ratio); w.U8(c.r); w.U8(c.g); w.U8(c.b); w.U8(c.a); }
  }
  ShapeRecords(w, polygons);
  return Tag(83, w.bytes);
}

// A DefineBitsLossless2 tag (or DefineBitsLossless with `alpha` false) of 32-bit pixels given
// as A, R, G, B bytes, premultiplied.
inline std::vector<uint8_t> DefineBitsLossless(uint16_t id, uint16_t width, uint16_t height, const std::vector<uint8_t>& argb, bool alpha = false) {
  TBitWriter w;
  w.U16(id);
  w.U8(5);
  w.U16(width);
  w.U16(height);
  w.Append(Zlib(argb));
  return Tag(alpha ? 36 : 20, w.bytes, true);
}

// The points run clockwise on screen, as y grows downward, so the inside lies on the right and
// `fill1` fills it. Note that the parameters take `fill1` before `fill0`, the reverse of the
// struct.
inline TTestPolygon Box(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint16_t fill1 = 1, uint16_t fill0 = 0) {
  return {{{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}}, fill0, fill1, 0};
}

// Negative ids, clip depths and blend modes, and an empty name, leave their fields out of the tag.
// The colour terms are in R, G, B, A order; a multiplier of 256 means 1, and each term must fit 12
// signed bits, -2048 to 2047.
struct TTestPlace {
  uint16_t depth = 1;
  int32_t characterId = -1;  // -1: no character
  bool move = false;
  bool hasMatrix = false;
  int32_t tx = 0, ty = 0;
  double scaleX = 1, scaleY = 1;
  int32_t clipDepth = -1;
  std::string name;
  bool hasColorTransform = false;
  int32_t mult[4] = {256, 256, 256, 256};
  int32_t add[4] = {0, 0, 0, 0};
  std::vector<TFilter> filters;  // written as a PlaceObject3 when there are any
  int blendMode = -1;            // likewise, when 0 or more
};

inline TTestPlace Placed(uint16_t depth, int32_t characterId) {
  TTestPlace p;
  p.depth = depth;
  p.characterId = characterId;
  return p;
}

// A placement at a translation in twips, and a move of what a depth holds.
inline TTestPlace At(uint16_t depth, int32_t characterId, int32_t tx, int32_t ty) {
  TTestPlace p = Placed(depth, characterId);
  p.hasMatrix = true;
  p.tx = tx;
  p.ty = ty;
  return p;
}

inline TTestPlace MoveTo(uint16_t depth, int32_t tx, int32_t ty) {
  TTestPlace p = At(depth, -1, tx, ty);
  p.move = true;
  return p;
}

// One filter record as files hold it.
inline void FilterRecord(TBitWriter& w, const TFilter& f) {
  auto fixed = [&](double v) { w.U32(uint32_t(int32_t(std::lround(v * 65536)))); };
  auto rgba = [&](TRgba c) { w.U8(c.r); w.U8(c.g); w.U8(c.b); w.U8(c.a); };
  auto flags = [&](bool onTop) {
    uint8_t bits = uint8_t((f.inner ? 0x80 : 0) | (f.knockout ? 0x40 : 0) | (f.hideObject ? 0 : 0x20));
    // Kinds with an on-top flag give it bit 4, leaving four bits for the passes instead of five.
    w.U8(uint8_t(bits | (onTop ? (f.onTop ? 0x10 : 0) | (f.passes & 0x0F) : f.passes & 0x1F)));
  };
  auto blur = [&](bool offset) {
    fixed(f.blurX);
    fixed(f.blurY);
    if (offset) { fixed(f.angle); fixed(f.distance); }
    w.U16(uint16_t(int16_t(std::lround(f.strength * 256))));
  };
  w.U8(uint8_t(f.kind));
  switch (f.kind) {
    case TFilterKind::DropShadow: rgba(f.color); blur(true); flags(false); break;
    case TFilterKind::Blur: fixed(f.blurX); fixed(f.blurY); w.U8(uint8_t(f.passes << 3)); break;
    case TFilterKind::Glow: rgba(f.color); blur(false); flags(false); break;
    case TFilterKind::Bevel: rgba(f.color); rgba(f.highlight); blur(true); flags(true); break;
    case TFilterKind::GradientGlow:
    case TFilterKind::GradientBevel:
      w.U8(uint8_t(f.stops.size()));
      // All the colours come first and then all the ratios, not pairs.
      for (const auto& stop : f.stops) rgba(stop.color);
      for (const auto& stop : f.stops) w.U8(stop.ratio);
      blur(true);
      flags(true);
      break;
    case TFilterKind::Convolution:
      w.U8(uint8_t(f.matrixX)); w.U8(uint8_t(f.matrixY));
      w.U32(std::bit_cast<uint32_t>(float(f.divisor))); w.U32(std::bit_cast<uint32_t>(float(f.bias)));
      // The matrix has no length of its own in the record, so it must hold matrixX * matrixY
      // values.
      for (float v : f.matrix) w.U32(std::bit_cast<uint32_t>(v));
      rgba(f.color);
      w.U8(uint8_t((f.clamp ? 2 : 0) | (f.preserveAlpha ? 1 : 0)));
      break;
    case TFilterKind::ColorMatrix:
      for (float v : f.matrix) w.U32(std::bit_cast<uint32_t>(v));
      break;
  }
}

// Field order is fixed and the flags tell a reader which fields are present, so each condition
// here must match its flag bit. Filters or a blend mode, even mode 0, switch to the PlaceObject3
// code and its second flag byte.
inline std::vector<uint8_t> PlaceObject2(const TTestPlace& p) {
  TBitWriter w;
  bool version3 = !p.filters.empty() || p.blendMode >= 0;
  uint8_t flags = uint8_t((p.move ? 1 : 0) | (p.characterId >= 0 ? 2 : 0) | (p.hasMatrix ? 4 : 0) |
                          (p.hasColorTransform ? 8 : 0) | (!p.name.empty() ? 0x20 : 0) | (p.clipDepth >= 0 ? 0x40 : 0));
  w.U8(flags);
  if (version3) w.U8(uint8_t((p.filters.empty() ? 0 : 1) | (p.blendMode >= 0 ? 2 : 0)));
  w.U16(p.depth);
  if (p.characterId >= 0) w.U16(uint16_t(p.characterId));
  if (p.hasMatrix) w.Matrix(p.tx, p.ty, p.scaleX, p.scaleY);
  if (p.hasColorTransform) {
    // Both add and multiply terms are present, 12 bits each, with the multipliers first.
    w.UB(1, 1); w.UB(1, 1); w.UB(12, 4);
    for (int i = 0; i < 4; ++i) w.SB(p.mult[i], 12);
    for (int i = 0; i < 4; ++i) w.SB(p.add[i], 12);
    w.Align();
  }
  if (!p.name.empty()) w.Str(p.name);
  if (p.clipDepth >= 0) w.U16(uint16_t(p.clipDepth));
  if (!p.filters.empty()) {
    w.U8(uint8_t(p.filters.size()));
    for (const TFilter& f : p.filters) FilterRecord(w, f);
  }
  if (p.blendMode >= 0) w.U8(uint8_t(p.blendMode));
  return Tag(version3 ? 70 : 26, w.bytes, version3);
}

// A red square at 0..200 twips that morphs into a blue one at 200..400.
inline std::vector<uint8_t> DefineMorphShape(uint16_t id) {
  TBitWriter w;
  w.U16(id);
  w.Rect(0, 200, 0, 200);
  w.Rect(200, 400, 200, 400);
  w.U32(0);
  w.U8(1);
  w.U8(0x00);
  // Start and end colours of the one fill, as R, G, B, A.
  for (uint8_t v : {255, 0, 0, 255, /* end */ 0, 0, 255, 255}) w.U8(v);
  w.U8(0);
  ShapeRecords(w, {Box(0, 0, 200, 200)});
  // Both boxes have the same number of points in the same order, so start and end edges pair up
  // one to one.
  ShapeRecords(w, {Box(200, 200, 400, 400, 0)});
  return Tag(46, w.bytes);
}

// With `move` the tag carries no character and `id` is ignored. A ratio of 0 shows the start shape
// and 65535 the end shape.
inline std::vector<uint8_t> PlaceWithRatio(uint16_t depth, uint16_t id, uint16_t ratio, bool move) {
  TBitWriter w;
  w.U8(uint8_t((move ? 0x01 : 0x02) | 0x10));
  w.U16(depth);
  if (!move) w.U16(id);
  w.U16(ratio);
  return Tag(26, w.bytes);
}

inline std::vector<uint8_t> RemoveObject2(uint16_t depth) { return Tag(28, {uint8_t(depth), uint8_t(depth >> 8)}); }

inline std::vector<uint8_t> FrameLabel(const std::string& label) {
  TBitWriter w;
  w.Str(label);
  return Tag(43, w.bytes);
}

// Adds the terminating zero action, so callers pass the bare actions.
inline std::vector<uint8_t> DoAction(const std::vector<uint8_t>& actions) {
  std::vector<uint8_t> body = actions;
  body.push_back(0);
  return Tag(12, body);
}

// `tags` must include the sprite's own end tag, and `frames` is not checked against the frames
// shown in it.
inline std::vector<uint8_t> DefineSprite(uint16_t id, uint16_t frames, const std::vector<uint8_t>& tags) {
  TBitWriter w;
  w.U16(id);
  w.U16(frames);
  w.Append(tags);
  return Tag(39, w.bytes, true);
}

// Buttons: records (DefineButton writes no colour transforms) and DefineButton2 condition lists.
struct TTestButtonRecord {
  uint8_t flags;  // states, plus 0x10 for a filter list and 0x20 for a blend mode
  uint16_t characterId, depth;
  int32_t tx = 0;
};

struct TTestCondition {
  uint16_t condition;
  std::vector<uint8_t> actions;
};

// A zero flags byte ends the list, so a record must have at least one flag set.
inline void WriteButtonRecords(TBitWriter& w, const std::vector<TTestButtonRecord>& records, bool version2) {
  for (const TTestButtonRecord& r : records) {
    w.U8(r.flags);
    w.U16(r.characterId);
    w.U16(r.depth);
    w.Matrix(r.tx, 0);
    if (!version2) continue;
    w.UB(0, 1);  // a colour transform with no terms
    w.UB(0, 1);
    w.UB(0, 4);
    w.Align();
    if (r.flags & 0x10) w.Append({1, 1, 0, 0, 4, 0, 0, 0, 4, 0, 1});  // one blur filter
    if (r.flags & 0x20) w.U8(3);
  }
  w.U8(0);
}

inline std::vector<uint8_t> DefineButton2(uint16_t id, const std::vector<TTestButtonRecord>& records, const std::vector<TTestCondition>& conditions,
                                          bool trackAsMenu = false) {
  TBitWriter recordBytes;
  WriteButtonRecords(recordBytes, records, true);
  TBitWriter w;
  w.U16(id);
  w.U8(trackAsMenu);
  // The offset counts from its own field to the first condition. One plain record takes 13 bytes
  // and the list's terminator 1, which gives 2 + 14 = 16; 0 means there are no conditions.
  w.U16(conditions.empty() ? 0 : uint16_t(2 + recordBytes.bytes.size()));
  w.Append(recordBytes.bytes);
  for (size_t i = 0; i < conditions.size(); ++i) {
    // The distance to the next condition: two 16-bit fields, the actions and their end byte. Three
    // action bytes give 4 + 3 + 1 = 8. The last condition has 0 instead.
    w.U16(i + 1 == conditions.size() ? 0 : uint16_t(4 + conditions[i].actions.size() + 1));
    w.U16(conditions[i].condition);
    w.Append(conditions[i].actions);
    w.U8(0);
  }
  return Tag(34, w.bytes, true);
}

// A whole FWS movie (or CWS when compressed) of the given stage size in pixels at 12 fps.
inline std::vector<uint8_t> Movie(const std::vector<uint8_t>& tags, int width = 20, int height = 20, bool compressed = false,
                                  uint8_t version = 10) {
  TBitWriter body;
  body.Rect(0, width * 20, 0, height * 20);
  // The frame rate is 8.8 fixed point. The frame count after it is 1 however many frames `tags`
  // shows.
  body.U16(12 << 8);
  body.U16(1);
  body.Append(tags);
  TBitWriter file;
  file.U8(compressed ? 'C' : 'F'); file.U8('W'); file.U8('S'); file.U8(version);
  // The length is that of the uncompressed file including these 8 header bytes, even when the body
  // is compressed. Compression starts after them.
  file.U32(uint32_t(body.bytes.size() + 8));
  if (!compressed) {
    file.Append(body.bytes);
    return file.bytes;
  }
  file.Append(Zlib(body.bytes));
  return file.bytes;
}

// A tiny assembler for action bytes.
inline std::vector<uint8_t> Op(uint8_t code) { return {code}; }
// Actions with a code of 0x80 or above carry a 16-bit payload length; those below are a single
// byte, as `Op` makes them.
inline std::vector<uint8_t> Long(uint8_t code, const std::vector<uint8_t>& payload) {
  return Join({{code, uint8_t(payload.size()), uint8_t(payload.size() >> 8)}, payload});
}
// A push value: type byte 0, then the text up to a zero byte.
inline std::vector<uint8_t> Str(const std::string& s) {
  std::vector<uint8_t> out{0};
  out.insert(out.end(), s.begin(), s.end());
  out.push_back(0);
  return out;
}
inline std::vector<uint8_t> Num(double d) {
  uint64_t bits;
  std::memcpy(&bits, &d, sizeof bits);
  std::vector<uint8_t> out{6};
  // The high 32-bit half goes first, each half low byte first. 1.0 becomes 00 00 F0 3F 00 00 00 00
  // after the type byte.
  for (int shift : {32, 40, 48, 56, 0, 8, 16, 24}) out.push_back(uint8_t(bits >> shift));
  return out;
}
// The values are pushed in order, so the last one ends on top of the stack.
inline std::vector<uint8_t> Push(std::initializer_list<std::vector<uint8_t>> values) { return Long(0x96, Join(values)); }
// The offset counts from the end of this five-byte action, so -5 jumps back to its own start.
inline std::vector<uint8_t> Jump(uint8_t code, int16_t offset) { return Long(code, {uint8_t(offset), uint8_t(uint16_t(offset) >> 8)}); }
inline const std::vector<uint8_t> kTrace = Op(0x26), kAdd2 = Op(0x47), kGetVariable = Op(0x1C), kSetVariable = Op(0x1D);
