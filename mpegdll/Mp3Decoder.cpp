#include "Mp3Decoder.h"

#include <algorithm>
#include <cstring>

namespace mp3 {
namespace {

constexpr size_t kBufferBytes = 1 << 16;
constexpr int kMaxFreeFormatBytes = 4096;  // 640 kbit/s at 32 kHz needs 2880
constexpr size_t kMaxReservoirBytes = 511;
constexpr int kDecoderDelay = 529;  // filter bank delay that LAME's figures leave out
constexpr size_t kReadPadding = 8;

uint32_t ReadLittleEndian32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

bool StartsTag(const uint8_t* p, size_t available) {
  return (available >= 3 && (std::memcmp(p, "TAG", 3) == 0 || std::memcmp(p, "ID3", 3) == 0)) ||
         (available >= 8 && std::memcmp(p, "APETAGEX", 8) == 0);
}

}  // namespace

size_t TMemoryInput::Read(uint8_t* buffer, size_t count) {
  size_t n = std::min(count, data.size() - position);
  if (n) std::memcpy(buffer, data.data() + position, n);
  position += n;
  return n;
}

TFileInput::TFileInput(const std::string& path) : file(std::fopen(path.c_str(), "rb")) {}

TFileInput::~TFileInput() {
  if (file) std::fclose(file);
}

size_t TFileInput::Read(uint8_t* buffer, size_t count) { return file ? std::fread(buffer, 1, count, file) : 0; }

TDecoder::TDecoder(TInput& input) : input(input), buffer(kBufferBytes) {}

// Makes at least `bytes` bytes available from `begin`; false when the input ends first.
bool TDecoder::Ensure(size_t bytes) {
  if (end - begin >= bytes) return true;
  if (begin > 0) {
    std::memmove(buffer.data(), buffer.data() + begin, end - begin);
    end -= begin;
    begin = 0;
  }
  while (end < bytes && !inputEnded) {
    size_t n = input.Read(buffer.data() + end, buffer.size() - end);
    if (n == 0) inputEnded = true;
    end += n;
  }
  return end - begin >= bytes;
}

void TDecoder::Discard(size_t bytes) {
  size_t here = std::min(bytes, end - begin);
  begin += here;
  bytes -= here;
  while (bytes > 0 && !inputEnded) {
    size_t n = input.Read(buffer.data(), std::min(bytes, buffer.size()));
    if (n == 0) inputEnded = true;
    bytes -= n;
  }
  if (begin == end) begin = end = 0;
}

// Skips an ID3v2, ID3v1 or APE tag that starts at `begin`.
bool TDecoder::SkipTag() {
  Ensure(32);
  const uint8_t* p = buffer.data() + begin;
  size_t available = end - begin;
  if (available >= 10 && std::memcmp(p, "ID3", 3) == 0 && p[3] != 0xFF && p[4] != 0xFF &&
      ((p[6] | p[7] | p[8] | p[9]) & 0x80) == 0) {
    size_t size = size_t(p[6]) << 21 | size_t(p[7]) << 14 | size_t(p[8]) << 7 | p[9];
    Discard(10 + size + (p[5] & 0x10 ? 10 : 0));
    return true;
  }
  if (available >= 32 && std::memcmp(p, "APETAGEX", 8) == 0) {
    uint32_t size = ReadLittleEndian32(p + 12);
    bool isHeader = ReadLittleEndian32(p + 20) & (1u << 29);
    Discard(isHeader ? 32 + size_t(size) : 32);
    return true;
  }
  if (available >= 3 && std::memcmp(p, "TAG", 3) == 0) {
    Discard(128);
    return true;
  }
  return false;
}

// Size of the frame at `begin`, measuring free-format frames by the distance to the next header.
int TDecoder::FrameBytes(const TFrameHeader& header) {
  if (header.bitrateIndex != 0) return header.FrameBytes(0);
  if (header.layer != 3) return 0;
  if (locked && freeFormatBytes > 0 && lockedHeader.bitrateIndex == 0) return header.FrameBytes(freeFormatBytes);
  Ensure(kMaxFreeFormatBytes + kHeaderBytes);
  const uint8_t* p = buffer.data() + begin;
  int available = int(std::min(end - begin, size_t(kMaxFreeFormatBytes + kHeaderBytes)));
  int first = kHeaderBytes + header.SideInfoBytes();
  for (int at = first; at + kHeaderBytes <= available; ++at) {
    TFrameHeader next;
    if (ParseHeader(p + at, next) && SameStream(header, next) && next.bitrateIndex == 0) {
      freeFormatBytes = at - (header.padding ? 1 : 0);
      return header.FrameBytes(freeFormatBytes);
    }
  }
  return 0;
}

// Outside sync, a frame counts only when the next header, a tag or the end of the input follows.
bool TDecoder::Confirmed(const TFrameHeader& header, int frameBytes) {
  Ensure(size_t(frameBytes) + 8);
  size_t available = end - begin;
  if (available < size_t(frameBytes) + kHeaderBytes) return inputEnded;
  const uint8_t* next = buffer.data() + begin + frameBytes;
  TFrameHeader nextHeader;
  if (ParseHeader(next, nextHeader) && SameStream(header, nextHeader)) return true;
  return StartsTag(next, available - size_t(frameBytes));
}

// Leaves a whole frame at `begin`; false at the end of the input.
bool TDecoder::FindFrame(TFrameHeader& header, int& frameBytes) {
  for (;;) {
    if (!Ensure(kHeaderBytes)) return false;
    if (SkipTag()) continue;
    const uint8_t* p = buffer.data() + begin;
    TFrameHeader candidate;
    int bytes = 0;
    bool plausible = ParseHeader(p, candidate) && (!locked || SameStream(candidate, lockedHeader));
    if (plausible) bytes = FrameBytes(candidate);
    if (!plausible || bytes < kHeaderBytes + (candidate.crc ? 2 : 0) + (candidate.layer == 3 ? candidate.SideInfoBytes() : 0)) {
      synced = false;
      Discard(1);
      continue;
    }
    if (!Ensure(size_t(bytes))) return false;  // a frame cut off by the end of the input
    if (!synced && !Confirmed(candidate, bytes)) {
      Discard(1);
      continue;
    }
    if (!synced) reservoir.clear();  // data from before the gap belongs to other frames
    synced = true;
    if (candidate.layer == 3 && !locked) {
      locked = true;
      lockedHeader = candidate;
    }
    header = candidate;
    frameBytes = bytes;
    return true;
  }
}

// The first Layer III frame may be a Xing/Info or VBRI tag; it is not audio.
bool TDecoder::ReadVbrTag(const TFrameHeader& header, int frameBytes) {
  TVbrTag tag;
  if (!ParseVbrTag(buffer.data() + begin, frameBytes, header, tag)) return false;
  if (tag.hasGapless) {
    skipSamples = tag.encoderDelay + kDecoderDelay;
    if (tag.hasFrames) {
      int64_t total = int64_t(tag.frames) * header.SamplesPerFrame() - tag.encoderDelay - tag.encoderPadding;
      remainingSamples = std::max<int64_t>(total, 0);
    }
  }
  return true;
}

bool TDecoder::Decode(TPcmBlock& block) {
  for (;;) {
    if (remainingSamples == 0) return false;
    TFrameHeader header;
    int frameBytes = 0;
    if (!FindFrame(header, frameBytes)) return false;
    if (header.layer != 3) {
      Discard(size_t(frameBytes));
      continue;
    }
    if (firstLayer3Frame) {
      firstLayer3Frame = false;
      if (ReadVbrTag(header, frameBytes)) {
        Discard(size_t(frameBytes));
        continue;
      }
    }
    const uint8_t* frame = buffer.data() + begin;
    int sideAt = kHeaderBytes + (header.crc ? 2 : 0);
    int mainAt = sideAt + header.SideInfoBytes();
    int mainBytes = frameBytes - mainAt;
    TSideInfo side;
    bool decoded = false;
    if (ParseSideInfo(header, frame + sideAt, side) && size_t(side.mainDataBegin) <= reservoir.size()) {
      mainData.assign(reservoir.end() - side.mainDataBegin, reservoir.end());
      mainData.insert(mainData.end(), frame + mainAt, frame + frameBytes);
      size_t used = mainData.size();
      mainData.resize(used + kReadPadding, 0);
      decoded = layer3.DecodeFrame(header, side, mainData.data(), int(used), block.samples);
    }
    reservoir.insert(reservoir.end(), frame + mainAt, frame + mainAt + mainBytes);
    if (reservoir.size() > kMaxReservoirBytes) reservoir.erase(reservoir.begin(), reservoir.end() - kMaxReservoirBytes);
    Discard(size_t(frameBytes));
    if (!decoded) continue;  // damaged, or its reservoir lies before what we have seen

    int channels = header.Channels();
    int64_t count = header.SamplesPerFrame();
    int64_t skip = std::min(skipSamples, count);
    skipSamples -= skip;
    count -= skip;
    if (remainingSamples >= 0) {
      count = std::min(count, remainingSamples);
      remainingSamples -= count;
    }
    if (count <= 0) continue;
    if (skip > 0) std::memmove(block.samples, block.samples + skip * channels, size_t(count * channels) * sizeof(int16_t));
    block.count = int(count);
    block.channels = channels;
    block.sampleRate = header.SampleRate();
    block.bitrateKbps = header.BitrateKbps();
    return true;
  }
}

TStreamInfo TDecoder::Scan(TInput& input) {
  TDecoder scanner(input);
  TStreamInfo info;
  int64_t frames = 0;
  int64_t trimmed = 0;
  TFrameHeader header;
  int frameBytes = 0;
  while (scanner.FindFrame(header, frameBytes)) {
    if (header.layer == 3) {
      if (scanner.firstLayer3Frame) {
        scanner.firstLayer3Frame = false;
        TVbrTag tag;
        if (ParseVbrTag(scanner.buffer.data() + scanner.begin, frameBytes, header, tag)) {
          if (tag.hasGapless) trimmed = tag.encoderDelay + tag.encoderPadding;
          scanner.Discard(size_t(frameBytes));
          continue;
        }
      }
      if (!info.valid) {
        info.valid = true;
        info.sampleRate = header.SampleRate();
        info.channels = header.Channels();
        info.bitrateKbps = header.BitrateKbps();
      }
      frames += header.SamplesPerFrame();
    }
    scanner.Discard(size_t(frameBytes));
  }
  info.samples = std::max<int64_t>(frames - trimmed, 0);
  return info;
}

}  // namespace mp3
