#include "SwfReader.h"

#include "FileError.h"
#include "Inflater.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <stdexcept>

uint8_t TSwfReader::U8() {
  bitCount_ = 0;
  if (pos_ >= data_.size()) {
    overrun_ = true;
    return 0;
  }
  return data_[pos_++];
}

uint16_t TSwfReader::U16() {
  uint16_t lo = U8();
  return uint16_t(lo | (U8() << 8));
}

uint32_t TSwfReader::U32() {
  uint32_t lo = U16();
  return lo | (uint32_t(U16()) << 16);
}

// Bits are taken from the top of each byte; byte reads in between drop the partial byte.
uint32_t TSwfReader::UB(int bits) {
  uint32_t value = 0;
  for (int i = 0; i < bits; ++i) {
    if (bitCount_ == 0) {
      if (pos_ >= data_.size()) {
        overrun_ = true;
        bitBuffer_ = 0;
      } else {
        bitBuffer_ = data_[pos_++];
      }
      bitCount_ = 8;
    }
    --bitCount_;
    value = (value << 1) | ((bitBuffer_ >> bitCount_) & 1);
  }
  return value;
}

int32_t TSwfReader::SB(int bits) {
  if (bits <= 0) return 0;
  uint32_t raw = UB(bits);
  if (bits < 32 && (raw & (1u << (bits - 1)))) raw |= ~0u << bits;
  return int32_t(raw);
}

std::string TSwfReader::String() {
  bitCount_ = 0;
  std::string text;
  while (pos_ < data_.size() && data_[pos_] != 0) text += char(data_[pos_++]);
  if (pos_ < data_.size()) ++pos_;
  else overrun_ = true;
  return text;
}

std::span<const uint8_t> TSwfReader::Bytes(size_t count) {
  bitCount_ = 0;
  if (count > Remaining()) {
    overrun_ = true;
    count = Remaining();
  }
  auto part = data_.subspan(pos_, count);
  pos_ += count;
  return part;
}

TSwfReader TSwfReader::Sub(size_t count) {
  return TSwfReader(Bytes(count));
}

TSwfRect TSwfReader::Rect() {
  Align();
  int n = int(UB(5));
  TSwfRect r;
  r.xMin = SB(n);
  r.xMax = SB(n);
  r.yMin = SB(n);
  r.yMax = SB(n);
  Align();
  return r;
}

// Note the order: the second scale value is d, but the second rotate value is c.
TSwfMatrix TSwfReader::Matrix() {
  Align();
  TSwfMatrix m;
  if (UB(1)) {
    int n = int(UB(5));
    m.a = FB(n);
    m.d = FB(n);
  }
  if (UB(1)) {
    int n = int(UB(5));
    m.b = FB(n);
    m.c = FB(n);
  }
  int n = int(UB(5));
  m.tx = SB(n);
  m.ty = SB(n);
  Align();
  return m;
}

// The add flag comes first, but the multiply terms come first in the data.
TColorTransform TSwfReader::CxForm(bool withAlpha) {
  Align();
  TColorTransform t;
  bool hasAdd = UB(1), hasMult = UB(1);
  int n = int(UB(4));
  int channels = withAlpha ? 4 : 3;
  if (hasMult)
    for (int i = 0; i < channels; ++i) t.mult[i] = SB(n);
  if (hasAdd)
    for (int i = 0; i < channels; ++i) t.add[i] = SB(n);
  Align();
  return t;
}

TRgba TSwfReader::Rgb() {
  TRgba c;
  c.r = U8();
  c.g = U8();
  c.b = U8();
  return c;
}

TRgba TSwfReader::Rgba() {
  TRgba c = Rgb();
  c.a = U8();
  return c;
}

namespace {

size_t BodyLimit(uint32_t fileLength) {
  size_t declared = fileLength > 8 ? fileLength - 8 : 0;
  return std::min(declared, kMaxMovieBytes);
}

void ParseHeaderFields(TSwfData& data) {
  TSwfReader r(data.body);
  data.header.frameRect = r.Rect();
  uint16_t rate = r.U16();
  data.header.frameRate = (rate >> 8) + (rate & 0xFF) / 256.0;
  data.header.frameCount = r.U16();
  if (r.Overrun()) throw std::runtime_error("the movie header is cut short");
  data.tags = r.Position();
}

// Reads the 8 plain header bytes; only FWS and CWS are movies we can play.
TSwfHeader ReadSignature(std::span<const uint8_t> head) {
  if (head.size() < 8 || (head[0] != 'F' && head[0] != 'C') || head[1] != 'W' || head[2] != 'S')
    throw std::runtime_error("not a Flash movie");
  TSwfHeader h;
  h.signature = char(head[0]);
  h.version = head[3];
  h.fileLength = uint32_t(head[4]) | uint32_t(head[5]) << 8 | uint32_t(head[6]) << 16 | uint32_t(head[7]) << 24;
  return h;
}

}  // namespace

TSwfData ReadSwfBytes(std::span<const uint8_t> bytes) {
  TSwfData data;
  data.header = ReadSignature(bytes);
  size_t limit = BodyLimit(data.header.fileLength);
  auto rest = bytes.subspan(8);
  if (data.header.signature == 'F') {
    data.body.assign(rest.begin(), rest.begin() + std::min(limit, rest.size()));
  } else {
    TInflater inflater(limit);
    if (!inflater.Open()) throw std::runtime_error("zlib cannot be initialised");
    inflater.Feed(rest);
    data.body = std::move(inflater.output);
  }
  ParseHeaderFields(data);
  return data;
}

// Streams the file through fixed buffers: a compressed movie is never held twice.
TSwfData ReadSwfFile(const std::string& fileName) {
  std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(fileName.c_str(), "rb"), &std::fclose);
  if (!file) RaiseFileError("Cannot open the movie", fileName);
  uint8_t head[8];
  TSwfData data;
  try {
    data.header = ReadSignature({head, std::fread(head, 1, 8, file.get())});
  } catch (const std::exception& e) {
    throw TFileError("Cannot read the movie " + fileName + ": " + e.what());
  }
  size_t limit = BodyLimit(data.header.fileLength);
  std::vector<uint8_t> chunk(65536);
  if (data.header.signature == 'F') {
    while (data.body.size() < limit) {
      size_t got = std::fread(chunk.data(), 1, std::min(chunk.size(), limit - data.body.size()), file.get());
      if (got == 0) break;
      data.body.insert(data.body.end(), chunk.begin(), chunk.begin() + got);
    }
  } else {
    TInflater inflater(limit);
    if (!inflater.Open()) throw std::runtime_error("zlib cannot be initialised");
    for (;;) {
      size_t got = std::fread(chunk.data(), 1, chunk.size(), file.get());
      if (got == 0 || !inflater.Feed({chunk.data(), got})) break;
    }
    data.body = std::move(inflater.output);
  }
  if (std::ferror(file.get())) RaiseFileError("Cannot read the movie", fileName);
  try {
    ParseHeaderFields(data);
  } catch (const std::exception& e) {
    throw TFileError("Cannot read the movie " + fileName + ": " + e.what());
  }
  return data;
}

// Cuts the next tag out of a tag list; a tag claiming more bytes than remain gets what remains.
// The End tag (code 0) is returned like any other so callers can tell a finished list from a cut one.
bool NextTag(TSwfReader& list, TSwfTag& tag) {
  if (list.Remaining() < 2) return false;
  uint16_t word = list.U16();
  tag.code = word >> 6;
  uint32_t length = word & 0x3F;
  if (length == 0x3F) {
    if (list.Remaining() < 4) return false;
    length = list.U32();
  }
  tag.body = list.Sub(std::min<size_t>(length, list.Remaining()));
  return true;
}
