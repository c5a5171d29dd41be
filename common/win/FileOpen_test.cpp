#include "FileOpen.h"

#include "Package.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>

#include <windows.h>

namespace {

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
  std::string file = FreshTestFolder("file_open_exclusive") + "\\file.bin";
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
}

// The package being built is held exclusively from the stub copy to the trailer.
TEST(FileOpen, PackageIsWrittenExclusively) {
  std::string folder = FreshTestFolder("file_open_package") + "\\";
  std::string stub = folder + "stub.bpk", package = folder + "package.exe";
  std::ofstream(stub, std::ios::binary) << "MZ stub";
  {
    TPackageWriter writer(package, stub);
    EXPECT_FALSE(OthersCanWrite(package));
    writer.Finish("Saver");
  }
  EXPECT_TRUE(OthersCanWrite(package));
}
