#include "FileOpen.h"

#include "Package.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>

#include <windows.h>

namespace {

std::string TempFile(const std::string& name) {
  char folder[MAX_PATH + 1] = "";
  GetTempPathA(sizeof folder, folder);
  std::string file = std::string(folder) + name;
  DeleteFileA(file.c_str());
  return file;
}

// Whether some other writer could open the file now.
bool OthersCanWrite(const std::string& file) {
  std::FILE* other = std::fopen(file.c_str(), "ab");
  if (other) std::fclose(other);
  return other != nullptr;
}

bool OthersCanRead(const std::string& file) {
  std::FILE* other = std::fopen(file.c_str(), "rb");
  if (other) std::fclose(other);
  return other != nullptr;
}

}  // namespace

// An exclusive writer keeps other writers out and lets readers in; a new file is never one that
// is already there.
TEST(FileOpen, ExclusiveAndNewFiles) {
  std::string file = TempFile("quillora_file_open.bin");
  std::FILE* exclusive = OpenForWriting(file, TWriteMode::ReplaceExclusive);
  ASSERT_NE(exclusive, nullptr);
  EXPECT_FALSE(OthersCanWrite(file));
  EXPECT_TRUE(OthersCanRead(file));
  std::fclose(exclusive);
  EXPECT_TRUE(OthersCanWrite(file));

  errno = 0;
  EXPECT_EQ(OpenForWriting(file, TWriteMode::CreateNew), nullptr);
  EXPECT_EQ(errno, EEXIST);
  DeleteFileA(file.c_str());
  std::FILE* created = OpenForWriting(file, TWriteMode::CreateNew);
  EXPECT_NE(created, nullptr);
  if (created) std::fclose(created);
  DeleteFileA(file.c_str());
}

// The package being built is held exclusively from the stub copy to the trailer.
TEST(FileOpen, PackageIsWrittenExclusively) {
  std::string stub = TempFile("quillora_open_stub.bpk"), package = TempFile("quillora_open_package.exe");
  std::ofstream(stub, std::ios::binary) << "MZ stub";
  {
    TPackageWriter writer(package, stub);
    EXPECT_FALSE(OthersCanWrite(package));
    writer.Finish("Saver");
  }
  EXPECT_TRUE(OthersCanWrite(package));
  DeleteFileA(stub.c_str());
  DeleteFileA(package.c_str());
}
