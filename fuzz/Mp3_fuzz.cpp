// libFuzzer target for the decoder: any bytes, decoded to the end, must neither fault nor hang.
#include "Mp3Decoder.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  mp3::TMemoryInput input({data, size});
  mp3::TDecoder decoder(input);
  mp3::TPcmBlock block;
  while (decoder.Decode(block)) {
  }
  mp3::TMemoryInput again({data, size});
  mp3::TDecoder::Scan(again);
  return 0;
}
