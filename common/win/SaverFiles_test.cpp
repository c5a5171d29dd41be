#include "SaverFiles.h"

#include "TestFiles.h"

#include <gtest/gtest.h>

namespace {

using TNames = std::vector<std::string>;

// Listed values name the installed copies, or (older descriptions) the author's originals whose
// copies carry the same file name; names that are the saver's fixed files or no plain names are
// never taken from the lists.
TEST(SaverFiles, OwnFilesAreTheListedCopiesThenTheFixedNames) {
  std::string folder = FreshTestFolder("saver_files_own") + "\\";
  EXPECT_EQ(SaverOwnFiles(folder), (TNames{"mpegdll.dll", "quillora.sui", "Setup.dat"}));
  WriteFileText(folder + "Setup.dat",
                "[FlashList]\r\nFlash0=" + folder + "Flash0.swf\r\nFlash1=D:\\Work\\TmpFlash3.swf\r\n"
                "[MusicList]\r\nMusic0=" + folder + "Music0.mp3\r\nMusic1=D:\\Sounds\\setup.DAT\r\nMusic2=" + folder +
                "Uninstall.exe\r\nMusic3=" + folder + "MUSIC0.mp3\r\nMusic4=D:\\Sounds\\\r\nMusic5=" + folder +
                "mpegdll.dll\r\n[SaverInformation]\r\nSaverName=Night Sky\r\n");
  EXPECT_EQ(SaverOwnFiles(folder),
            (TNames{"Flash0.swf", "TmpFlash3.swf", "Music0.mp3", "mpegdll.dll", "quillora.sui", "Setup.dat"}));
}

// Files beside the saver's own do not count; the uninstaller and the system description are
// counted as the saver program and "Setup.dat" they are copies of.
TEST(SaverFiles, SizeInKiBOfTheSaversOwnFilesRoundedUp) {
  std::string system = FreshTestFolder("saver_files_system") + "\\";
  std::string folder = FreshTestFolder("saver_files_size") + "\\";
  EXPECT_EQ(SaverSizeKiB(system, "Night Sky", folder), 0u);
  WriteFileText(system + "Night Sky.scr", std::string(1000, 's'));
  WriteFileText(folder + "Setup.dat", "[FlashList]\r\nFlash0=" + folder + "Flash0.swf\r\n" + std::string(70, ';'));
  size_t description = ReadFileText(folder + "Setup.dat").size();
  WriteFileText(folder + "Flash0.swf", std::string(2048, 'f'));
  WriteFileText(folder + "mpegdll.dll", std::string(500, 'm'));
  WriteFileText(folder + "notes.txt", std::string(10000, 'n'));
  size_t bytes = 2 * (1000 + description) + 2048 + 500;
  EXPECT_EQ(SaverSizeKiB(system, "Night Sky", folder), (bytes + 1023) / 1024);
}

}  // namespace
