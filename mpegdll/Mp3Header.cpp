#include "Mp3Header.h"

#include <cstring>

namespace mp3 {
namespace {

// Bit rates in kbit/s by [MPEG-1 or not][layer - 1][index].
constexpr int16_t kBitrates[2][3][15] = {
    {{0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},
     {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},
     {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320}},
    {{0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160}},
};
constexpr int32_t kSampleRates[3][3] = {{44100, 48000, 32000}, {22050, 24000, 16000}, {11025, 12000, 8000}};

uint32_t ReadBigEndian32(const uint8_t* p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

}  // namespace

int TFrameHeader::SampleRate() const { return kSampleRates[version][sampleRateIndex]; }

int TFrameHeader::BitrateKbps() const { return kBitrates[version == 0 ? 0 : 1][layer - 1][bitrateIndex]; }

int TFrameHeader::SamplesPerFrame() const {
  if (layer == 1) return 384;
  if (layer == 2 || version == 0) return 1152;
  return 576;
}

int TFrameHeader::SideInfoBytes() const {
  if (version == 0) return Channels() == 1 ? 17 : 32;
  return Channels() == 1 ? 9 : 17;
}

// Whole frame size in bytes, header included. Free-format frames take the size measured between
// two headers (without the padding slot); 0 when that is not known yet.
int TFrameHeader::FrameBytes(int freeFormatBytes) const {
  int pad = padding ? SlotBytes() : 0;
  if (bitrateIndex == 0) return freeFormatBytes > 0 ? freeFormatBytes + pad : 0;
  int64_t bitsPerSecond = int64_t(BitrateKbps()) * 1000;
  int64_t bytes = bitsPerSecond * SamplesPerFrame() / 8 / SampleRate();
  if (layer == 1) bytes = bytes / 4 * 4;
  return int(bytes) + pad;
}

// Accepts only headers whose every field has a defined meaning, so that random bytes rarely pass.
bool ParseHeader(const uint8_t* p, TFrameHeader& header) {
  if (p[0] != 0xFF || (p[1] & 0xE0) != 0xE0) return false;
  int versionBits = (p[1] >> 3) & 3;
  int layerBits = (p[1] >> 1) & 3;
  int bitrateIndex = p[2] >> 4;
  int sampleRateIndex = (p[2] >> 2) & 3;
  if (versionBits == 1 || layerBits == 0 || bitrateIndex == 15 || sampleRateIndex == 3) return false;
  if ((p[3] & 3) == 2) return false;  // reserved emphasis
  header.version = versionBits == 3 ? 0 : versionBits == 2 ? 1 : 2;
  header.layer = 4 - layerBits;
  header.crc = (p[1] & 1) == 0;
  header.bitrateIndex = bitrateIndex;
  header.sampleRateIndex = sampleRateIndex;
  header.padding = (p[2] >> 1) & 1;
  header.mode = p[3] >> 6;
  header.modeExtension = (p[3] >> 4) & 3;
  return true;
}

// Frames of one stream share version, layer and sample rate; channel mode may change.
bool SameStream(const TFrameHeader& a, const TFrameHeader& b) {
  return a.version == b.version && a.layer == b.layer && a.sampleRateIndex == b.sampleRateIndex &&
         (a.bitrateIndex == 0) == (b.bitrateIndex == 0);
}

// A tag frame is recognised only when every field its flags announce fits inside the frame; a
// frame too short for its own tag is played as audio.
bool ParseVbrTag(const uint8_t* frame, int frameBytes, const TFrameHeader& header, TVbrTag& tag) {
  tag = TVbrTag{};
  int at = kHeaderBytes + (header.crc ? 2 : 0) + header.SideInfoBytes();
  if (at + 8 <= frameBytes && (std::memcmp(frame + at, "Xing", 4) == 0 || std::memcmp(frame + at, "Info", 4) == 0)) {
    uint32_t flags = ReadBigEndian32(frame + at + 4);
    int pos = at + 8;
    int need = pos + (flags & 1 ? 4 : 0) + (flags & 2 ? 4 : 0) + (flags & 4 ? 100 : 0) + (flags & 8 ? 4 : 0);
    if (need > frameBytes) return false;
    if (flags & 1) {
      tag.hasFrames = true;
      tag.frames = ReadBigEndian32(frame + pos);
      pos += 4;
    }
    if (flags & 2) pos += 4;
    if (flags & 4) pos += 100;
    if (flags & 8) pos += 4;
    // LAME's extension: a 9-byte encoder name, then at offset 21 the 12-bit delay and padding.
    if (pos + 24 <= frameBytes) {
      const uint8_t* lame = frame + pos;
      bool known = std::memcmp(lame, "LAME", 4) == 0 || std::memcmp(lame, "Lavf", 4) == 0 ||
                   std::memcmp(lame, "Lavc", 4) == 0;
      if (known) {
        tag.hasGapless = true;
        tag.encoderDelay = (lame[21] << 4) | (lame[22] >> 4);
        tag.encoderPadding = ((lame[22] & 0x0F) << 8) | lame[23];
      }
    }
    return true;
  }
  constexpr int kVbriAt = kHeaderBytes + 32;
  if (kVbriAt + 26 <= frameBytes && std::memcmp(frame + kVbriAt, "VBRI", 4) == 0) {
    tag.hasFrames = true;
    tag.frames = ReadBigEndian32(frame + kVbriAt + 14);
    return true;
  }
  return false;
}

}  // namespace mp3
