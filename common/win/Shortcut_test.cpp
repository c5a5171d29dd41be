/*
 * Writes shortcuts with CreateShortcut and CreateSaverShortcut, loads them back through the
 * shell's link object and compares their properties. The fixture keeps COM initialised on the
 * test's thread, which both writing and ReadLink need, and supplies a fresh folder. The saver
 * cases work on the real desktop, where the created link is deleted as soon as it has been read.
 */
#include "Shortcut.h"

#include "ComPtr.h"
#include "DesktopTestUtil.h"
#include "TestFiles.h"
#include "FileError.h"
#include "Folders.h"
#include "TextUtil.h"

#include <gtest/gtest.h>

#include <shlobj.h>

#include <cstdint>
#include <fstream>
#include <thread>

namespace {

constexpr char kSaverName[] = "Quillora Desktop Test Saver";

struct TLinkProperties {
  std::string path, arguments, workingDir, description, iconFile;
  // The tests expect -1 for neither number, so one that was never read shows up in a comparison.
  int iconIndex = -1, showCmd = -1;
};

// Wine's link object does not load the show command (it always reports 1), so it is read from
// the link file's header: a 0x4C-byte header whose ShowCommand field lies at offset 0x3C.
int ShowCommandInFile(const std::string& linkFile) {
  std::ifstream file(linkFile, std::ios::binary);
  unsigned char header[0x4C] = {};
  file.read(reinterpret_cast<char*>(header), sizeof(header));
  // The header begins with its own size, low byte first, so a link file starts with 4C 00. A file
  // shorter than the header fails here too, because the short read sets the stream's fail state.
  EXPECT_TRUE(file && header[0] == 0x4C && header[1] == 0) << linkFile;
  // The field is stored low byte first: 07 00 00 00 gives 7, which is SW_SHOWMINNOACTIVE. Each
  // byte is widened to unsigned before its shift, so a high top byte cannot overflow an int.
  return int(uint32_t(header[0x3C]) | uint32_t(header[0x3D]) << 8 | uint32_t(header[0x3E]) << 16 |
             uint32_t(header[0x3F]) << 24);
}

// Reads a link file back through the shell's own link object.
TLinkProperties ReadLink(const std::string& linkFile) {
  TComPtr<IShellLinkA> link;
  EXPECT_EQ(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                             reinterpret_cast<void**>(link.Put())),
            S_OK);
  TComPtr<IPersistFile> file;
  EXPECT_EQ(link.QueryInterface(file), S_OK);
  // Each char is widened on its own, which keeps the path right only while it is ASCII.
  std::wstring wide(linkFile.begin(), linkFile.end());
  EXPECT_EQ(file->Load(wide.c_str(), STGM_READ), S_OK) << linkFile;

  TLinkProperties properties;
  char text[MAX_PATH * 2] = {};
  // The getter in the argument list runs before this body, so the buffer is already filled when it
  // is copied. Clearing it afterwards keeps one property's text from passing for the next one's if
  // a getter writes nothing.
  auto take = [&](HRESULT result, std::string& into) {
    EXPECT_TRUE(SUCCEEDED(result));
    into = text;
    text[0] = '\0';
  };
  take(link->GetPath(text, sizeof(text), nullptr, SLGP_RAWPATH), properties.path);
  take(link->GetArguments(text, sizeof(text)), properties.arguments);
  take(link->GetWorkingDirectory(text, sizeof(text)), properties.workingDir);
  take(link->GetDescription(text, sizeof(text)), properties.description);
  take(link->GetIconLocation(text, sizeof(text), &properties.iconIndex), properties.iconFile);
  properties.showCmd = ShowCommandInFile(linkFile);
  return properties;
}

class Shortcut : public testing::Test {
protected:
  // Lives as long as the fixture, so the link objects used in a test body are released before COM
  // goes.
  TComInitialization com;
  const std::string temp = FreshTestFolder("shortcut_1") + "\\";
};

}  // namespace

TEST_F(Shortcut, EveryPropertyIsWrittenAndAnExistingLinkIsReplaced) {
  ASSERT_TRUE(SUCCEEDED(com.Result()));
  std::string target = temp + "Night Sky.scr";
  WriteEmptyFile(target);
  std::string linkFile = temp + "Night Sky.lnk";

  ASSERT_TRUE(CreateShortcut(linkFile, "Stars at night", target, "/s", temp, target, 2, SW_SHOWMINNOACTIVE));
  TLinkProperties first = ReadLink(linkFile);
  EXPECT_TRUE(SameText(first.path, target)) << first.path;
  EXPECT_EQ(first.arguments, "/s");
  // The shell may give the folder back with or without its trailing backslash, so both forms pass.
  EXPECT_TRUE(SameText(first.workingDir, temp) || SameText(first.workingDir + "\\", temp)) << first.workingDir;
  EXPECT_EQ(first.description, "Stars at night");
  EXPECT_TRUE(SameText(first.iconFile, target)) << first.iconFile;
  EXPECT_EQ(first.iconIndex, 2);
  EXPECT_EQ(first.showCmd, SW_SHOWMINNOACTIVE);

  // Empty texts leave their properties unset, so nothing of the first link may survive.
  ASSERT_TRUE(CreateShortcut(linkFile, "", target, "", "", "", 0, SW_SHOWNORMAL));
  TLinkProperties second = ReadLink(linkFile);
  EXPECT_TRUE(SameText(second.path, target)) << second.path;
  EXPECT_EQ(second.arguments, "");
  EXPECT_EQ(second.workingDir, "");
  EXPECT_EQ(second.description, "");
  EXPECT_EQ(second.iconFile, "");
  EXPECT_EQ(second.showCmd, SW_SHOWNORMAL);
}

TEST_F(Shortcut, ALinkThatCannotBeSavedIsAFalseResult) {
  // Saving fails because the folder in the middle of the path does not exist, and CreateShortcut
  // does not create it.
  std::string linkFile = temp + "missing folder\\Night Sky.lnk";
  EXPECT_FALSE(CreateShortcut(linkFile, "", temp, "", "", "", 0, 0));
  EXPECT_FALSE(FileExists(linkFile));
}

TEST_F(Shortcut, NoShellLinkObjectIsAnError) {
  // A thread that never initialised COM cannot have the link object.
  std::string linkFile = temp + "Night Sky.lnk";
  bool raised = false;
  // The catch sits inside the thread, since an exception that leaves a thread function ends the
  // whole program. The flag needs no lock: join waits for the thread before the test reads it.
  std::thread([&] {
    try {
      CreateShortcut(linkFile, "", temp, "", "", "", 0, 0);
    } catch (const TFileError& error) {
      raised = std::string(error.what()).find(linkFile) != std::string::npos;
    }
  }).join();
  EXPECT_TRUE(raised);
  EXPECT_FALSE(FileExists(linkFile));
}

TEST_F(Shortcut, SaverShortcutOnTheDesktop) {
  // The folder functions are joined to the name without a separator here and below, so the test
  // relies on their results ending in a backslash.
  TScratchFile saver(GetSystemDir() + kSaverName + ".scr");
  std::string linkFile = GetDesktopDir() + kSaverName + ".lnk";
  CreateSaverShortcut(kSaverName);
  TLinkProperties link = ReadLink(linkFile);
  DeleteFileA(linkFile.c_str());

  EXPECT_TRUE(SameText(link.path, saver.Path())) << link.path;
  EXPECT_EQ(link.arguments, "");
  EXPECT_EQ(link.workingDir, "");
  EXPECT_EQ(link.iconFile, "");
  EXPECT_EQ(link.showCmd, 0);
  EXPECT_EQ(link.description, GetWindowsDir() + kSaverName + ".scr");
}

TEST_F(Shortcut, SaverNamesThatLeaveTheDesktopAreRefused) {
  // The desktop and the folder above it are counted: a device name such as CON would always
  // "exist" as a file.
  std::string desktop = GetDesktopDir();
  // Counting finds a stray file under whatever name it was made; "..\\Quillora Desktop Test", for
  // one, would land in the folder above.
  size_t onDesktop = EntryCount(desktop), besideDesktop = EntryCount(desktop + "..");
  for (std::string bad : {"", ".", "..", "..\\Quillora Desktop Test", "sub/Quillora Desktop Test", "C:Quillora", "CON"})
    EXPECT_THROW(CreateSaverShortcut(bad), TFileError) << bad;
  EXPECT_EQ(EntryCount(desktop), onDesktop);
  EXPECT_EQ(EntryCount(desktop + ".."), besideDesktop);
}
