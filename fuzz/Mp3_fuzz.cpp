// libFuzzer target for the decoder: any bytes, decoded to the end, must neither fault nor hang.
// Inputs are a few frames long at most (the longest Layer III frame is 1441 bytes, and the bit
// reservoir reaches back 511): longer ones only repeat what the first frames reach, at a
// fraction of the runs per second.
#include "Mp3Decoder.h"

#include <cstddef>
#include <cstdint>

namespace {

constexpr size_t kMaxInputSize = 4096;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kMaxInputSize) return 0;
  mp3::TMemoryInput input({data, size});
  mp3::TDecoder decoder(input);
  mp3::TPcmBlock block;
  while (decoder.Decode(block)) {
  }
  mp3::TMemoryInput again({data, size});
  mp3::TDecoder::Scan(again);
  return 0;
}
