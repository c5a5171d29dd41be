#pragma once
#include <cstdint>

namespace mp3 {

constexpr int kHeaderBytes = 4;

// The fixed fields of one MPEG audio frame header.
struct TFrameHeader {
  int version = 0;          // 0 MPEG-1, 1 MPEG-2, 2 MPEG-2.5
  int layer = 3;            // 1, 2 or 3
  bool crc = false;         // a 16-bit CRC follows the header
  int bitrateIndex = 0;     // 0 means free format
  int sampleRateIndex = 0;  // 0..2 within the version
  bool padding = false;
  int mode = 0;             // 0 stereo, 1 joint stereo, 2 dual channel, 3 mono
  int modeExtension = 0;

  int Channels() const { return mode == 3 ? 1 : 2; }
  int SampleRate() const;
  int BitrateKbps() const;
  int SamplesPerFrame() const;
  int SideInfoBytes() const;
  int SlotBytes() const { return layer == 1 ? 4 : 1; }
  int FrameBytes(int freeFormatBytes) const;
  int BandRow() const { return version * 3 + sampleRateIndex; }
};

bool ParseHeader(const uint8_t* p, TFrameHeader& header);
bool SameStream(const TFrameHeader& a, const TFrameHeader& b);

// The Xing/Info or VBRI frame at the start of a stream, and the gapless figures of a LAME tag.
struct TVbrTag {
  bool hasFrames = false;
  uint32_t frames = 0;
  bool hasGapless = false;
  int encoderDelay = 0;
  int encoderPadding = 0;
};

bool ParseVbrTag(const uint8_t* frame, int frameBytes, const TFrameHeader& header, TVbrTag& tag);

}  // namespace mp3
