#pragma once
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace mp3 {

// Reads bits most significant first from a byte buffer. Reading past the end gives zero bits, so
// a damaged stream can never make the decoder read outside its buffer.
class TBitReader {
public:
  TBitReader(const uint8_t* data, size_t sizeBytes) : data(data), sizeBytes(sizeBytes) {}

  // The next 32 bits, left-aligned.
  uint32_t Peek32() const {
    size_t at = bitPos >> 3;
    uint64_t word = 0;
    if (at + 8 <= sizeBytes) {
      std::memcpy(&word, data + at, 8);
      if constexpr (std::endian::native == std::endian::little) word = __builtin_bswap64(word);
    } else {
      for (int i = 0; i < 8; ++i) word = word << 8 | (at + i < sizeBytes ? data[at + i] : 0);
    }
    return uint32_t((word << (bitPos & 7)) >> 32);
  }
  uint32_t Read(int count) {
    if (count == 0) return 0;
    uint32_t value = Peek32() >> (32 - count);
    bitPos += count;
    return value;
  }
  void Skip(size_t count) { bitPos += count; }
  size_t Position() const { return bitPos; }
  void SetPosition(size_t position) { bitPos = position; }

private:
  const uint8_t* data;
  size_t sizeBytes;
  size_t bitPos = 0;
};

}  // namespace mp3
