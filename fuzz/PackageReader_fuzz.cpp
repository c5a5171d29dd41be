// Any bytes as a package: the reader either refuses them with a file error or reads a directory
// whose every entry can be extracted or is refused, and whose stub image can be cut.
#include "FileError.h"
#include "FuzzFile.h"
#include "Package.h"

#include <cstdlib>
#include <filesystem>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string package = FuzzFileName("package.exe"), target = FuzzFileName("entry"), image = FuzzFileName("image.scr");
  WriteFuzzFile(package, data, size);
  try {
    TPackageReader reader(package);
    if (reader.Entries().empty() || reader.StubSize() > size) std::abort();
    for (size_t i = 0; i < reader.Entries().size(); ++i) {
      const TPackageEntry& entry = reader.Entries()[i];
      if (uint64_t(entry.offset) + entry.size > size) std::abort();
      try {
        reader.ExtractEntry(i, target);
      } catch (const TFileError&) {
        // A refused entry must leave its target empty.
        if (std::filesystem::file_size(target) != 0) std::abort();
      }
    }
    reader.CopyStubImage(image, true);
    if (std::filesystem::file_size(image) != reader.StubSize() + 1) std::abort();
  } catch (const TFileError&) {
  }
  return 0;
}
