#pragma once
#include "SwfTypes.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

// Little-endian bytes and most-significant-bit-first bit fields from one bounded span.
class TSwfReader {
public:
  TSwfReader() = default;
  explicit TSwfReader(std::span<const uint8_t> data) : data_(data) {}
  uint8_t U8();
  uint16_t U16();
  int16_t S16() { return int16_t(U16()); }
  uint32_t U32();
  uint32_t UB(int bits);
  int32_t SB(int bits);
  double FB(int bits) { return SB(bits) / 65536.0; }
  void Align() { bitCount_ = 0; }
  std::string String();
  std::span<const uint8_t> Bytes(size_t count);
  TSwfReader Sub(size_t count);
  TSwfReader Rest() { return Sub(Remaining()); }
  void Skip(size_t count) { Bytes(count); }
  size_t Position() const { return pos_; }
  size_t Remaining() const { return data_.size() - pos_; }
  bool Overrun() const { return overrun_; }
  TSwfRect Rect();
  TSwfMatrix Matrix();
  TColorTransform CxForm(bool withAlpha);
  TRgba Rgb();
  TRgba Rgba();
private:
  std::span<const uint8_t> data_;
  size_t pos_ = 0;
  uint32_t bitBuffer_ = 0;
  int bitCount_ = 0;
  bool overrun_ = false;
};

struct TSwfHeader {
  char signature = 0;  // 'F' or 'C'
  uint8_t version = 0;
  uint32_t fileLength = 0;
  TSwfRect frameRect;
  double frameRate = 0;  // frames per second; 0 means as fast as allowed
  uint16_t frameCount = 0;
};

// The header plus the inflated body from the frame rectangle on; `tags` is where the tag list starts.
struct TSwfData {
  TSwfHeader header;
  std::vector<uint8_t> body;
  size_t tags = 0;
};

struct TSwfTag {
  uint16_t code = 0;
  TSwfReader body;
};

constexpr size_t kMaxMovieBytes = size_t(256) << 20;

TSwfData ReadSwfFile(const std::string& fileName);
TSwfData ReadSwfBytes(std::span<const uint8_t> bytes);
bool NextTag(TSwfReader& list, TSwfTag& tag);
