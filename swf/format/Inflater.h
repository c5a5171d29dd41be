#pragma once
// Inflates the zlib streams of movies (a compressed movie's body, lossless bitmaps, alpha
// channels): at most a given number of bytes, and tolerant, as players are: a damaged or
// cut-short stream keeps what was decoded before the damage.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

struct z_stream_s;

class TInflater {
public:
  explicit TInflater(size_t limit);
  ~TInflater();
  TInflater(const TInflater&) = delete;
  TInflater& operator=(const TInflater&) = delete;
  bool Open() const { return open_; }  // zlib could be set up
  // Inflates the next piece of the stream; false once no more input is wanted (the stream
  // ended or broke, or the limit is reached). The output grows only as data arrives.
  bool Feed(std::span<const uint8_t> input);
  std::vector<uint8_t> output;
private:
  std::unique_ptr<z_stream_s> z_;
  bool open_ = false;
  size_t limit_;
};

// One whole stream.
std::vector<uint8_t> Inflate(std::span<const uint8_t> input, size_t limit);
