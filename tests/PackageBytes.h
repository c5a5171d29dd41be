#pragma once
// Hand-made changes to a package's bytes, for the tests of damaged and hostile packages.
#include <cstdint>
#include <string>

inline uint32_t PackageLE32(const std::string& bytes, size_t at) {
  return uint32_t(uint8_t(bytes[at])) | uint32_t(uint8_t(bytes[at + 1])) << 8 | uint32_t(uint8_t(bytes[at + 2])) << 16 |
         uint32_t(uint8_t(bytes[at + 3])) << 24;
}

inline std::string PackageTrailer(uint32_t directoryOffset, uint32_t directoryLength) {
  std::string trailer;
  for (uint32_t value : {directoryOffset, directoryLength})
    for (int i = 0; i < 4; ++i) trailer += char(value >> (8 * i));
  return trailer;
}

// The package with another last directory line (the saver name), which the package writer
// would refuse to write.
inline std::string WithSaverName(const std::string& bytes, const std::string& name) {
  uint32_t d = PackageLE32(bytes, bytes.size() - 8), l = PackageLE32(bytes, bytes.size() - 4);
  std::string directory = bytes.substr(d, l);
  size_t last = directory.rfind("\r\n", directory.size() - 3);
  directory = directory.substr(0, last + 2) + name + "\r\n";
  return bytes.substr(0, d) + directory + PackageTrailer(d, uint32_t(directory.size()));
}

// The package with a trailer whose directory runs past the end of the file.
inline std::string WithTrailerPastTheEnd(const std::string& bytes) {
  return bytes.substr(0, bytes.size() - 8) + PackageTrailer(uint32_t(bytes.size()), 40);
}
