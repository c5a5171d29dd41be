#pragma once
// Small file helpers shared by the unit tests.
#include "CodePage.h"
#include "FileError.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <zlib.h>

// A fresh, empty folder for one test, inside the test runner's temporary folder, as an ANSI
// path without a separator at the end. It stays after the test, for a look at what the test
// left there; the next run empties it.
inline std::string FreshTestFolder(const std::string& name) {
  std::filesystem::path folder = PathFromAnsi(testing::TempDir() + "quillora_" + name);
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  return AnsiFromPath(folder);
}

inline std::string ReadFileText(const std::string& fileName) {
  std::ifstream in(fileName, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline void WriteFileText(const std::string& fileName, const std::string& text) {
  std::ofstream(fileName, std::ios::binary) << text;
}

// Bytes that deflate cannot shrink, from a fixed seed so every run packs the same.
inline std::string RandomBytes(size_t count, uint32_t seed) {
  std::mt19937 random(seed);
  std::string bytes(count, '\0');
  for (char& c : bytes) c = char(random());
  return bytes;
}

// zlib's one-call compression at level 9 uses the same window and memory level as package
// entries, so it is an independent reference for the bytes of a whole entry.
inline std::string ReferenceCompress(const std::string& plain) {
  uLongf size = compressBound(uLong(plain.size()));
  std::string out(size, '\0');
  EXPECT_EQ(compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(plain.data()), uLong(plain.size()), 9), Z_OK);
  out.resize(size);
  return out;
}

// The text of the file error an action raises, or "" when it raises none.
inline std::string ErrorOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const TFileError& error) {
    return error.what();
  }
  return "";
}
