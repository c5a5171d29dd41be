#pragma once
// Test movies for the player: every frame filled with one colour, so a test can tell from the
// screen's pixels which movie and which frame is on show; a movie may sound a tone as an event
// sound started on its first frame and another as stream sound over all its frames.
#include <cmath>
#include <cstdio>
#include <numbers>
#include <stdexcept>
#include <string>
#include <vector>

#include "SwfTestBuilder_p.h"

struct TColourMovie {
  std::vector<TRgba> frames;
  int width = 550, height = 400;
  bool compressed = false;
  int stopOnFrame = -1;  // the movie halts itself on this frame
  int eventToneHz = 0;   // a second of this tone starts on the first frame; 0: none
  int streamToneHz = 0;  // stream sound of this tone over every frame; 0: none
  int lineX = -1;        // a vertical line one pixel wide at this x over every frame; -1: none
  TRgba lineColour{};
};

constexpr int kToneRate = 44100, kToneAmplitude = 8000;
constexpr uint8_t kToneEncoding = 0x3E;  // uncompressed little-endian, 44.1 kHz, 16-bit, mono
constexpr int kToneSamplesPerFrame = kToneRate / 12;  // the movies run at 12 frames a second

// Samples [first, first + count) of a sine at 44.1 kHz, 16-bit little-endian.
inline std::vector<uint8_t> ToneBytes(int hz, int first, int count) {
  TBitWriter w;
  for (int i = first; i < first + count; ++i)
    w.U16(uint16_t(int16_t(std::lround(kToneAmplitude * std::sin(2 * std::numbers::pi * hz * i / double(kToneRate))))));
  return w.bytes;
}

inline std::vector<uint8_t> EventTone(uint16_t soundId, int hz) {
  TBitWriter define;
  define.U16(soundId);
  define.U8(kToneEncoding);
  define.U32(kToneRate);
  define.Append(ToneBytes(hz, 0, kToneRate));
  return Join({Tag(14, define.bytes, true), Tag(15, {uint8_t(soundId), uint8_t(soundId >> 8), 0})});
}

inline std::vector<uint8_t> StreamToneHead() {
  return Tag(45, {kToneEncoding, kToneEncoding, uint8_t(kToneSamplesPerFrame), uint8_t(kToneSamplesPerFrame >> 8)});
}

inline std::vector<uint8_t> ColourMovieBytes(const TColourMovie& m) {
  std::vector<uint8_t> tags;
  auto add = [&tags](const std::vector<uint8_t>& part) { tags.insert(tags.end(), part.begin(), part.end()); };
  if (m.eventToneHz) add(EventTone(uint16_t(m.frames.size() + 1), m.eventToneHz));
  if (m.streamToneHz) add(StreamToneHead());
  const uint16_t lineId = uint16_t(m.frames.size() + 2);
  if (m.lineX >= 0) add(DefineShape3(lineId, {m.lineColour}, {Box(m.lineX * 20, 0, (m.lineX + 1) * 20, m.height * 20)}));
  for (size_t i = 0; i < m.frames.size(); ++i) {
    uint16_t id = uint16_t(i + 1);
    if (m.streamToneHz) add(Tag(19, ToneBytes(m.streamToneHz, int(i) * kToneSamplesPerFrame, kToneSamplesPerFrame), true));
    add(DefineShape3(id, {m.frames[i]}, {Box(0, 0, m.width * 20, m.height * 20)}));
    if (i > 0) add(RemoveObject2(1));
    add(PlaceObject2(Placed(1, id)));
    if (i == 0 && m.lineX >= 0) add(PlaceObject2(Placed(2, lineId)));
    if (int(i) == m.stopOnFrame) add(DoAction({0x07}));
    add(ShowFrame());
  }
  add(End());
  return Movie(tags, m.width, m.height, m.compressed);
}

inline void WriteColourMovie(const std::string& path, const TColourMovie& m) {
  std::vector<uint8_t> bytes = ColourMovieBytes(m);
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) throw std::runtime_error("cannot write " + path);
  size_t written = std::fwrite(bytes.data(), 1, bytes.size(), f);
  if (std::fclose(f) != 0 || written != bytes.size()) throw std::runtime_error("cannot write " + path);
}

inline std::vector<TRgba> Frames(TRgba colour, int count) { return std::vector<TRgba>(size_t(count), colour); }
