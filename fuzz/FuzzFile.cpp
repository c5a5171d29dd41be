/*
 * Passes fuzz inputs through named files and reads them back as raw bytes.
 */
#include "FuzzFile.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>

// Memory-backed when /dev/shm exists, so the file system is not the bottleneck.
std::string FuzzFileName(const char* suffix) {
  std::string folder = std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : std::filesystem::temp_directory_path().string();
  // The process id keeps parallel fuzz processes apart; the suffix separates the files of one
  // process.
  return folder + "/quillora-fuzz-" + std::to_string(getpid()) + "-" + suffix;
}

void WriteFuzzFile(const std::string& fileName, const uint8_t* data, size_t size) {
  std::ofstream out(fileName, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
  // Catches a failed open as well, so a target does not run on stale bytes.
  if (!out) std::abort();
}

std::string ReadFuzzFile(const std::string& fileName) {
  std::ifstream in(fileName, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}
