#include "Inflater.h"

#include <zlib.h>

#include <algorithm>

TInflater::TInflater(size_t limit) : z_(std::make_unique<z_stream>()), limit_(limit) {
  open_ = inflateInit(z_.get()) == Z_OK;
}

TInflater::~TInflater() {
  if (open_) inflateEnd(z_.get());
}

bool TInflater::Feed(std::span<const uint8_t> input) {
  if (!open_) return false;
  z_->next_in = const_cast<Bytef*>(input.data());
  z_->avail_in = uInt(input.size());
  // Goes on while the output fills: zlib may hold more of it after the input is used up.
  while (output.size() < limit_) {
    uint8_t chunk[65536];
    size_t want = std::min(sizeof chunk, limit_ - output.size());
    z_->next_out = chunk;
    z_->avail_out = uInt(want);
    int rc = inflate(z_.get(), Z_NO_FLUSH);
    output.insert(output.end(), chunk, chunk + (want - z_->avail_out));
    if (rc != Z_OK && rc != Z_BUF_ERROR) return false;  // the end, or damage
    if (z_->avail_out != 0) return z_->avail_in == 0;  // wants more input, or input it cannot use
  }
  return false;
}

std::vector<uint8_t> Inflate(std::span<const uint8_t> input, size_t limit) {
  TInflater inflater(limit);
  inflater.Feed(input);
  return std::move(inflater.output);
}
