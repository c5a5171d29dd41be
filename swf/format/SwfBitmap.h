#pragma once
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <span>
#include <vector>

// Premultiplied BGRA pixels (A << 24 | R << 16 | G << 8 | B), rows top down, no padding.
struct TBitmap {
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;
};

// A bitmap tag as stored in the file: decoded only when drawn, and then cached.
struct TBitmapSource {
  uint16_t tagCode = 0;
  std::vector<uint8_t> data;  // the tag body after the character id
  std::shared_ptr<const std::vector<uint8_t>> jpegTables;  // DefineBits only
};

constexpr int kMaxBitmapSide = 8192;
constexpr size_t kBitmapCacheBytes = size_t(192) << 20;

bool IsBitmapTag(uint16_t tagCode);
std::shared_ptr<const TBitmap> DecodeBitmap(const TBitmapSource& source);
std::vector<uint8_t> RepairJpeg(std::span<const uint8_t> tables, std::span<const uint8_t> image);

// Decoded bitmaps by source, the least recently drawn dropped past a budget of pixel bytes.
class TBitmapCache {
public:
  explicit TBitmapCache(size_t budgetBytes = kBitmapCacheBytes) : budget_(budgetBytes) {}
  const TBitmap* Get(const std::shared_ptr<const TBitmapSource>& source);
  size_t Bytes() const { return bytes_; }
private:
  using TUses = std::list<std::shared_ptr<const TBitmapSource>>;
  struct TEntry {
    std::shared_ptr<const TBitmap> bitmap;  // null when the data does not decode
    TUses::iterator use;
  };
  TUses::iterator Drop(TUses::iterator use);
  size_t budget_, bytes_ = 0;
  std::map<const TBitmapSource*, TEntry> entries_;
  TUses uses_;  // most recent first; keeps the keys alive
};
