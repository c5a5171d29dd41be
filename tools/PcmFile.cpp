/*
 * Splits each sample into low and high byte, so the file's byte order does not depend on the
 * machine.
 */
#include "PcmFile.h"

#include <cstdio>

bool WritePcmFile(const std::string& fileName, const std::vector<int16_t>& samples) {
  std::vector<unsigned char> bytes;
  bytes.reserve(2 * samples.size());
  for (int16_t s : samples) {
    bytes.push_back(static_cast<unsigned char>(s & 0xFF));
    bytes.push_back(static_cast<unsigned char>((s >> 8) & 0xFF));
  }
  std::FILE* out = std::fopen(fileName.c_str(), "wb");
  if (!out) return false;
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
  // Closing flushes buffered bytes and can fail too.
  ok = std::fclose(out) == 0 && ok;
  if (!ok) std::remove(fileName.c_str());
  return ok;
}
