#pragma once
// Test movies for the player: every frame filled with one colour, so a test can tell from the
// screen's pixels which movie and which frame is on show.
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "SwfTestBuilder_p.h"

struct TColourMovie {
  std::vector<TRgba> frames;
  int width = 550, height = 400;
  bool compressed = false;
  int stopOnFrame = -1;  // the movie halts itself on this frame
};

inline std::vector<uint8_t> ColourMovieBytes(const TColourMovie& m) {
  std::vector<uint8_t> tags;
  auto add = [&tags](const std::vector<uint8_t>& part) { tags.insert(tags.end(), part.begin(), part.end()); };
  for (size_t i = 0; i < m.frames.size(); ++i) {
    uint16_t id = uint16_t(i + 1);
    add(DefineShape3(id, {m.frames[i]}, {Box(0, 0, m.width * 20, m.height * 20)}));
    if (i > 0) add(RemoveObject2(1));
    add(PlaceObject2(Placed(1, id)));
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
