/*
 * Builds fonts of scaled outlines and metrics from TrueType files, holding just the characters
 * asked for. DeviceFont fetches the current source and passes the request on; the source picks a
 * file by face and weight, loads it on first use, keeps it, and converts the glyphs. One mutex
 * guards which source is current, another the files within a source.
 */
#include "SwfDeviceFont.h"

#include <cmath>
#include <cstdio>
#include <map>
#include <mutex>

#define STBTT_STATIC
#define STB_TRUETYPE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wconversion"
#pragma GCC diagnostic ignored "-Wsign-conversion"
#pragma GCC diagnostic ignored "-Wshadow"
#pragma GCC diagnostic ignored "-Wdouble-promotion"
#include <stb_truetype.h>
#pragma GCC diagnostic pop

namespace {

constexpr double kEm = 1024;
constexpr double kItalicSlant = 0.2;
constexpr size_t kMaxFontFileBytes = size_t(64) << 20;

// A file that cannot be opened gives no bytes, which TTrueTypeFile records as not ok.
std::vector<uint8_t> ReadWholeFile(const std::string& fileName) {
  std::vector<uint8_t> bytes;
  FILE* f = std::fopen(fileName.c_str(), "rb");
  if (!f) return bytes;
  uint8_t chunk[65536];
  size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0 && bytes.size() < kMaxFontFileBytes) bytes.insert(bytes.end(), chunk, chunk + n);
  std::fclose(f);
  return bytes;
}

// One font file read once; stb_truetype keeps pointers into its bytes.
struct TTrueTypeFile {
  std::vector<uint8_t> bytes;
  stbtt_fontinfo info{};
  bool ok = false;
  explicit TTrueTypeFile(const std::string& fileName) : bytes(ReadWholeFile(fileName)) {
    // Index 0 is the first font of a collection or the only one of a plain file; the offset is
    // negative when the bytes are no font. Empty data must not reach stb_truetype, which reads the
    // header unchecked.
    int offset = bytes.empty() ? -1 : stbtt_GetFontOffsetForIndex(bytes.data(), 0);
    ok = offset >= 0 && stbtt_InitFont(&info, bytes.data(), offset);
  }
};

// The outline of one glyph, y turned downwards, on a 1024-unit EM; cubic segments (CFF fonts)
// become one quadratic each.
TShape GlyphShape(const stbtt_fontinfo& info, int glyph, double scale, bool italic) {
  TShape shape;
  shape.nonZero = true;
  shape.layers.emplace_back();
  stbtt_vertex* v = nullptr;
  int count = stbtt_GetGlyphShape(&info, glyph, &v);
  // Italic is a slant about the baseline: a point 1000 font units up moves 200 to the right before
  // scaling.
  auto x = [&](double px, double py) { return int32_t(std::lround((px + (italic ? py * kItalicSlant : 0)) * scale)); };
  auto y = [&](double py) { return int32_t(std::lround(-py * scale)); };
  double penX = 0, penY = 0;
  for (int i = 0; i < count; ++i) {
    const stbtt_vertex& p = v[i];
    if (p.type == STBTT_vmove) {
      penX = p.x;
      penY = p.y;
      continue;
    }
    TShapeEdge e{};
    e.x0 = x(penX, penY);
    e.y0 = y(penY);
    e.x1 = x(p.x, p.y);
    e.y1 = y(p.y);
    e.fill0 = 1;
    e.curve = p.type != STBTT_vline;
    if (p.type == STBTT_vcurve) {
      e.cx = x(p.cx, p.cy);
      e.cy = y(p.cy);
    } else if (p.type == STBTT_vcubic) {
      // The single control point is the middle of the cubic's two: 300 and 500 give 400. The end
      // points stay, so the contour remains joined.
      e.cx = x((p.cx + p.cx1) / 2.0, (p.cy + p.cy1) / 2.0);
      e.cy = y((p.cy + p.cy1) / 2.0);
    } else {
      // A straight edge still gets a control point, at its middle.
      e.cx = (e.x0 + e.x1) / 2;
      e.cy = (e.y0 + e.y1) / 2;
    }
    shape.layers[0].edges.push_back(e);
    // The pen stays in unscaled font units, so the next edge's start rounds from the same numbers
    // as this one's end and the two meet exactly.
    penX = p.x;
    penY = p.y;
  }
  stbtt_FreeShape(&info, v);
  return shape;
}

class TTrueTypeSource : public TDeviceFontSource {
public:
  explicit TTrueTypeSource(const TFontFiles& files) : files_(files) {}
  std::shared_ptr<TFont> Font(const std::string& face, bool bold, bool italic, const std::vector<uint16_t>& codes) override {
    // Held for the whole call, because File may add to the map. The file pointer stays good, since
    // entries are never removed.
    std::lock_guard<std::mutex> lock(mutex_);
    const TTrueTypeFile* file = File(face, bold);
    if (!file) return nullptr;
    auto font = std::make_shared<TFont>();
    font->name = face;
    font->bold = bold;
    font->italic = italic;
    font->emSquare = kEm;
    // With 2048 units to the EM the scale is 0.5, so an advance of 1229 becomes 614.5 and is
    // rounded to 615.
    double scale = stbtt_ScaleForMappingEmToPixels(&file->info, float(kEm));
    int ascent = 0, descent = 0, gap = 0;
    stbtt_GetFontVMetrics(&file->info, &ascent, &descent, &gap);
    font->ascent = int(std::lround(ascent * scale));
    // The file gives the descent as negative, below the baseline; it is stored as a positive
    // distance.
    font->descent = int(std::lround(-descent * scale));
    font->leading = int(std::lround(gap * scale));
    for (uint16_t code : codes) {
      // Skips codes the font already has. Codes, advances and glyphs are appended together, so one
      // index serves all three.
      if (font->GlyphOf(code) >= 0) continue;
      // A character the file lacks gives glyph 0, and the font's own missing-glyph shape is used
      // for it.
      int glyph = stbtt_FindGlyphIndex(&file->info, code);
      int advance = 0, bearing = 0;
      stbtt_GetGlyphHMetrics(&file->info, glyph, &advance, &bearing);
      font->codes.push_back(code);
      font->advances.push_back(int16_t(std::lround(advance * scale)));
      font->glyphs.push_back(GlyphShape(file->info, glyph, scale, italic));
    }
    return font;
  }
private:
  const TTrueTypeFile* File(const std::string& face, bool bold) {
    // Any face other than these two names is drawn with the sans files.
    const std::string& name = face == "_serif" ? (bold ? files_.serifBold : files_.serif)
                              : face == "_typewriter" ? (bold ? files_.typewriterBold : files_.typewriter)
                                                      : (bold ? files_.sansBold : files_.sans);
    auto it = filesByName_.find(name);
    // A file that failed to load is kept as well, so it is not read again for each request.
    if (it == filesByName_.end()) it = filesByName_.emplace(name, std::make_unique<TTrueTypeFile>(name)).first;
    if (it->second->ok) return it->second.get();
    // Any other file that failed is replaced by the regular sans one, even for a bold or serif
    // face; when that one failed too, null ends the recursion.
    return name == files_.sans ? nullptr : File("", false);
  }
  TFontFiles files_;
  std::map<std::string, std::unique_ptr<TTrueTypeFile>> filesByName_;
  std::mutex mutex_;
};

std::mutex gSourceMutex;

// Debian's DejaVu fonts (fonts-dejavu-core); Windows hosts install the system's fonts instead.
std::shared_ptr<TDeviceFontSource>& Source() {
  static std::shared_ptr<TDeviceFontSource> source = TrueTypeFontSource({
      "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
      "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf", "/usr/share/fonts/truetype/dejavu/DejaVuSerif-Bold.ttf",
      "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf", "/usr/share/fonts/truetype/dejavu/DejaVuSansMono-Bold.ttf"});
  return source;
}

}  // namespace

// Reads no file yet; each is loaded when a font first needs it.
std::shared_ptr<TDeviceFontSource> TrueTypeFontSource(const TFontFiles& files) {
  return std::make_shared<TTrueTypeSource>(files);
}

// A null source is allowed and makes DeviceFont return null.
void SetDeviceFontSource(std::shared_ptr<TDeviceFontSource> source) {
  std::lock_guard<std::mutex> lock(gSourceMutex);
  Source() = std::move(source);
}

std::shared_ptr<TFont> DeviceFont(const std::string& face, bool bold, bool italic, const std::vector<uint16_t>& codes) {
  std::shared_ptr<TDeviceFontSource> source;
  {
    std::lock_guard<std::mutex> lock(gSourceMutex);
    // The copy keeps the source alive if another replaces it meanwhile, and lets the slow font
    // building run outside this lock.
    source = Source();
  }
  return source ? source->Font(face, bold, italic, codes) : nullptr;
}
