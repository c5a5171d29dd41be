#pragma once
#include "Mp3Header.h"
#include "Mp3Layer3.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

namespace mp3 {

// Where the decoder reads its bytes from. Read returns 0 at the end (or on an error).
class TInput {
public:
  virtual ~TInput() = default;
  virtual size_t Read(uint8_t* buffer, size_t count) = 0;
};

class TMemoryInput : public TInput {
public:
  explicit TMemoryInput(std::span<const uint8_t> data) : data(data) {}
  size_t Read(uint8_t* buffer, size_t count) override;

private:
  std::span<const uint8_t> data;
  size_t position = 0;
};

class TFileInput : public TInput {
public:
  explicit TFileInput(const std::string& path);
  ~TFileInput() override;
  TFileInput(const TFileInput&) = delete;
  TFileInput& operator=(const TFileInput&) = delete;
  bool IsOpen() const { return file != nullptr; }
  size_t Read(uint8_t* buffer, size_t count) override;

private:
  std::FILE* file = nullptr;
};

constexpr int kMaxFrameSamples = 1152;

// One decoded frame (after gapless trimming), in the frame's own channel count.
struct TPcmBlock {
  int16_t samples[kMaxFrameSamples * 2];
  int count = 0;  // samples per channel
  int channels = 0;
  int sampleRate = 0;
  int bitrateKbps = 0;
};

// What a pass over the headers tells without decoding.
struct TStreamInfo {
  bool valid = false;  // at least one Layer III frame
  int sampleRate = 0;
  int channels = 0;
  int bitrateKbps = 0;  // of the first frame
  int64_t samples = 0;  // per channel, after gapless trimming
};

// Decodes an MPEG audio stream (Layer III; Layer I and II frames are skipped) frame by frame:
// finds frames among tags and junk, keeps the bit reservoir and trims the encoder delay and
// padding that a LAME tag announces.
class TDecoder {
public:
  explicit TDecoder(TInput& input);
  // The next block of audio; false at the end of the stream.
  bool Decode(TPcmBlock& block);
  // Walks the whole stream's headers; the input is read to its end.
  static TStreamInfo Scan(TInput& input);

private:
  bool Ensure(size_t bytes);
  void Discard(size_t bytes);
  bool SkipTag();
  int FrameBytes(const TFrameHeader& header);
  bool Confirmed(const TFrameHeader& header, int frameBytes);
  bool FindFrame(TFrameHeader& header, int& frameBytes);
  bool ReadVbrTag(const TFrameHeader& header, int frameBytes);

  TInput& input;
  std::vector<uint8_t> buffer;
  size_t begin = 0;
  size_t end = 0;
  bool inputEnded = false;

  bool synced = false;
  bool locked = false;
  TFrameHeader lockedHeader;
  int freeFormatBytes = 0;
  bool firstLayer3Frame = true;

  int64_t skipSamples = 0;
  int64_t remainingSamples = -1;  // -1: no limit

  std::vector<uint8_t> reservoir;
  std::vector<uint8_t> mainData;
  TLayer3Decoder layer3;
};

}  // namespace mp3
