#include "SwfBitmap.h"

#include "Inflater.h"
#include "SwfReader.h"
#include "SwfTags.h"

#include <algorithm>
#include <cstring>

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_JPEG
#define STBI_ONLY_PNG
#define STBI_ONLY_GIF
#define STBI_NO_STDIO
#define STBI_MAX_DIMENSIONS kMaxBitmapSide
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wconversion"
#pragma GCC diagnostic ignored "-Wsign-conversion"
#pragma GCC diagnostic ignored "-Wshadow"
#pragma GCC diagnostic ignored "-Wdouble-promotion"
#include <stb_image.h>
#pragma GCC diagnostic pop

namespace {

// A compressed image may claim a size its data cannot fill; at most this many pixels per byte
// of data are believed before anything is allocated for them.
constexpr size_t kMaxPixelsPerDataByte = 4096;

uint32_t Bgra(uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
  return a << 24 | r << 16 | g << 8 | b;
}

uint32_t Premultiply(uint32_t v, uint32_t a) {
  uint32_t t = v * a + 128;
  return (t + (t >> 8)) >> 8;
}

bool Plausible(int width, int height, size_t dataBytes) {
  return width > 0 && height > 0 && width <= kMaxBitmapSide && height <= kMaxBitmapSide &&
         size_t(width) * size_t(height) <= (dataBytes + 64) * kMaxPixelsPerDataByte;
}

bool StartsWith(std::span<const uint8_t> data, std::initializer_list<uint8_t> prefix) {
  return data.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), data.begin());
}

// JPEG, PNG or GIF through stb_image, as straight RGBA; JPEG colour stays as it is.
std::shared_ptr<TBitmap> DecodeImage(std::span<const uint8_t> data, bool jpeg) {
  int width = 0, height = 0, channels = 0;
  if (data.size() > size_t(INT32_MAX) || !stbi_info_from_memory(data.data(), int(data.size()), &width, &height, &channels) ||
      !Plausible(width, height, data.size()))
    return nullptr;
  stbi_uc* rgba = stbi_load_from_memory(data.data(), int(data.size()), &width, &height, &channels, 4);
  if (!rgba) return nullptr;
  auto bitmap = std::make_shared<TBitmap>();
  bitmap->width = width;
  bitmap->height = height;
  bitmap->pixels.resize(size_t(width) * size_t(height));
  for (size_t i = 0; i < bitmap->pixels.size(); ++i) {
    const stbi_uc* p = rgba + i * 4;
    uint32_t a = jpeg ? 255 : p[3];
    bitmap->pixels[i] = Bgra(Premultiply(p[0], a), Premultiply(p[1], a), Premultiply(p[2], a), a);
  }
  stbi_image_free(rgba);
  return bitmap;
}

// JPEG colour with a separate alpha plane: Flash takes the colour as already premultiplied, so
// no channel may exceed its alpha. A plane of the wrong size leaves the image opaque.
void ApplyAlphaPlane(TBitmap& bitmap, std::span<const uint8_t> zlibAlpha) {
  size_t count = bitmap.pixels.size();
  std::vector<uint8_t> alpha = Inflate(zlibAlpha, count + 1);
  if (alpha.size() != count) return;
  for (size_t i = 0; i < count; ++i) {
    uint32_t p = bitmap.pixels[i], a = alpha[i];
    bitmap.pixels[i] = Bgra(std::min((p >> 16) & 0xFF, a), std::min((p >> 8) & 0xFF, a), std::min(p & 0xFF, a), a);
  }
}

std::shared_ptr<TBitmap> DecodeEmbeddedImage(std::span<const uint8_t> image, std::span<const uint8_t> tables) {
  if (StartsWith(image, {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}) || StartsWith(image, {'G', 'I', 'F', '8'}))
    return DecodeImage(image, false);
  std::vector<uint8_t> jpeg = RepairJpeg(tables, image);
  return DecodeImage(jpeg, true);
}

// The three pixel layouts of the lossless tags, each row padded to four bytes.
std::shared_ptr<TBitmap> DecodeLossless(TSwfReader& r, bool withAlpha) {
  uint8_t format = r.U8();
  int width = r.U16(), height = r.U16();
  size_t tableSize = format == 3 ? size_t(r.U8()) + 1 : 0;
  if (r.Overrun() || (format != 3 && format != 4 && format != 5) || (format == 4 && withAlpha)) return nullptr;
  std::span<const uint8_t> packed = r.Bytes(r.Remaining());
  if (!Plausible(width, height, packed.size())) return nullptr;
  size_t entry = withAlpha ? 4 : 3;
  size_t pixelBytes = format == 3 ? 1 : format == 4 ? 2 : 4;
  size_t stride = (size_t(width) * pixelBytes + 3) & ~size_t(3);
  size_t table = tableSize * entry;
  std::vector<uint8_t> data = Inflate(packed, table + stride * size_t(height));
  if (data.size() < table + stride * size_t(height)) return nullptr;
  auto bitmap = std::make_shared<TBitmap>();
  bitmap->width = width;
  bitmap->height = height;
  bitmap->pixels.resize(size_t(width) * size_t(height));
  auto colour = [&](const uint8_t* p) {  // RGB or RGBA; RGBA entries are premultiplied already
    return withAlpha ? Bgra(p[0], p[1], p[2], p[3]) : Bgra(p[0], p[1], p[2], 255);
  };
  for (int y = 0; y < height; ++y) {
    const uint8_t* row = data.data() + table + stride * size_t(y);
    uint32_t* out = bitmap->pixels.data() + size_t(y) * size_t(width);
    for (int x = 0; x < width; ++x) {
      if (format == 3) {
        size_t index = row[x];
        out[x] = index < tableSize ? colour(data.data() + index * entry) : withAlpha ? 0 : Bgra(0, 0, 0, 255);
      } else if (format == 4) {
        uint32_t v = uint32_t(row[x * 2]) << 8 | row[x * 2 + 1];
        auto expand = [](uint32_t c) { return (c * 255 + 15) / 31; };
        out[x] = Bgra(expand((v >> 10) & 31), expand((v >> 5) & 31), expand(v & 31), 255);
      } else {
        const uint8_t* p = row + x * 4;
        out[x] = Bgra(p[1], p[2], p[3], withAlpha ? p[0] : 255);
      }
    }
  }
  return bitmap;
}

}  // namespace

bool IsBitmapTag(uint16_t tagCode) {
  switch (tagCode) {
    case kTagDefineBits:
    case kTagDefineBitsLossless:
    case kTagDefineBitsJpeg2:
    case kTagDefineBitsJpeg3:
    case kTagDefineBitsLossless2:
    case kTagDefineBitsJpeg4:
      return true;
    default:
      return false;
  }
}

// Joins shared tables and image data into one stream a standard decoder reads: without the
// tables' end and the image's start marker, without the stray end-and-start pair old files carry
// before the frame header, and with an end marker where the file forgot it.
std::vector<uint8_t> RepairJpeg(std::span<const uint8_t> tables, std::span<const uint8_t> image) {
  std::vector<uint8_t> in;
  if (tables.size() >= 2) {
    in.assign(tables.begin(), tables.end());
    while (in.size() >= 2 && in[in.size() - 2] == 0xFF && in.back() == 0xD9) in.resize(in.size() - 2);
  }
  in.insert(in.end(), image.begin(), image.end());
  std::vector<uint8_t> out;
  out.reserve(in.size() + 4);
  size_t i = 0;
  bool started = false;
  // Walks the markers up to the frame header (or the scan), dropping extra start and end markers.
  while (i + 1 < in.size() && in[i] == 0xFF) {
    uint8_t marker = in[i + 1];
    if (marker == 0xFF) {
      ++i;
      continue;
    }
    if (marker == 0xD8 || marker == 0xD9) {
      if (marker == 0xD8 && !started) {
        out.insert(out.end(), {0xFF, 0xD8});
        started = true;
      }
      i += 2;
      continue;
    }
    if (marker == 0xDA || (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC)) break;
    if (i + 3 >= in.size()) break;
    size_t length = size_t(in[i + 2]) << 8 | in[i + 3];
    size_t end = std::min(in.size(), i + 2 + length);
    out.insert(out.end(), in.begin() + std::ptrdiff_t(i), in.begin() + std::ptrdiff_t(end));
    i = end;
  }
  if (!started) out.insert(out.begin(), {0xFF, 0xD8});
  out.insert(out.end(), in.begin() + std::ptrdiff_t(std::min(i, in.size())), in.end());
  if (out.size() < 2 || out[out.size() - 2] != 0xFF || out.back() != 0xD9) out.insert(out.end(), {0xFF, 0xD9});
  return out;
}

std::shared_ptr<const TBitmap> DecodeBitmap(const TBitmapSource& source) {
  TSwfReader r(source.data);
  switch (source.tagCode) {
    case kTagDefineBits:
      return DecodeEmbeddedImage(source.data, source.jpegTables ? std::span<const uint8_t>(*source.jpegTables) : std::span<const uint8_t>());
    case kTagDefineBitsJpeg2:
      return DecodeEmbeddedImage(source.data, {});
    case kTagDefineBitsJpeg3:
    case kTagDefineBitsJpeg4: {
      size_t imageBytes = r.U32();
      if (source.tagCode == kTagDefineBitsJpeg4) r.U16();  // deblocking is not applied
      if (r.Overrun() || imageBytes > r.Remaining()) return nullptr;
      std::span<const uint8_t> image = r.Bytes(imageBytes);
      bool jpeg = !StartsWith(image, {0x89, 'P'}) && !StartsWith(image, {'G', 'I'});
      auto bitmap = DecodeEmbeddedImage(image, {});
      if (bitmap && jpeg && r.Remaining() > 0) ApplyAlphaPlane(*bitmap, r.Bytes(r.Remaining()));
      return bitmap;
    }
    case kTagDefineBitsLossless:
    case kTagDefineBitsLossless2:
      return DecodeLossless(r, source.tagCode == kTagDefineBitsLossless2);
    default:
      return nullptr;
  }
}

const TBitmap* TBitmapCache::Get(const std::shared_ptr<const TBitmapSource>& source) {
  if (!source) return nullptr;
  auto it = entries_.find(source.get());
  if (it != entries_.end()) {
    uses_.splice(uses_.begin(), uses_, it->second.use);
    return it->second.bitmap.get();
  }
  // A source only the cache still holds belongs to a movie that is gone and can never be drawn
  // again: a player that loads one movie after another would otherwise keep every one's bitmaps.
  for (auto use = uses_.begin(); use != uses_.end();) use = use->use_count() == 1 ? Drop(use) : std::next(use);
  std::shared_ptr<const TBitmap> bitmap = DecodeBitmap(*source);
  size_t size = bitmap ? bitmap->pixels.size() * sizeof(uint32_t) : 0;
  // The newest entry always stays, so the pointer returned lives until the next call.
  while (!uses_.empty() && bytes_ + size > budget_) Drop(std::prev(uses_.end()));
  uses_.push_front(source);
  bytes_ += size;
  entries_[source.get()] = {bitmap, uses_.begin()};
  return bitmap.get();
}

TBitmapCache::TUses::iterator TBitmapCache::Drop(TUses::iterator use) {
  auto entry = entries_.find(use->get());
  bytes_ -= entry->second.bitmap ? entry->second.bitmap->pixels.size() * sizeof(uint32_t) : 0;
  entries_.erase(entry);
  return uses_.erase(use);
}
