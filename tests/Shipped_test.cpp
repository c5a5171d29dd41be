// The shipped folder as a user unpacks it: Quillora.exe starts there and finds its companion
// files beside itself.
#include <windows.h>

#include <shellapi.h>

#include <gtest/gtest.h>

#include <string>

#include "TestFiles.h"
#include "UiDriver.h"
#include "WinePath.h"

namespace {

constexpr char kMainCaption[] = "Quillora 2.00";

// A copy of the shipped folder in this test's temporary folder, as if unpacked there.
std::string UnpackedFolder() {
  // FreshTestFolder supplies the target, and the copy lands in it under the source folder's own
  // name. That name has to be "Quillora" for the path returned below to exist.
  std::string target = FreshTestFolder("shipped");
  // The shell reads pFrom and pTo as lists of paths closed by an empty entry, so each needs a
  // second null after its own. Without it the shell would read on past the string in search of
  // more paths.
  std::string from = WinePath(QUILLORA_SHIPPED_FOLDER) + std::string(2, '\0');
  std::string to = target + std::string(2, '\0');
  SHFILEOPSTRUCTA op{};
  op.wFunc = FO_COPY;
  op.pFrom = from.c_str();
  op.pTo = to.c_str();
  // Progress, questions and error boxes are all turned off, since a dialog would leave an
  // unattended run waiting for a click. A failure shows only in the return value.
  op.fFlags = FOF_SILENT | FOF_NOCONFIRMATION | FOF_NOERRORUI | FOF_NOCONFIRMMKDIR;
  return SHFileOperationA(&op) == 0 ? target + "\\Quillora\\" : "";
}

// Owns the started process for the length of a test. An ASSERT returns from the test early, so
// ending the program in the destructor keeps a failed run from leaving it on the screen.
struct TRunningProgram {
  PROCESS_INFORMATION info{};
  explicit TRunningProgram(const std::string& folder) {
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    // Quoted so that a space in the folder's path does not split the program name from the rest of
    // the command line.
    std::string commandLine = "\"" + folder + "Quillora.exe\"";
    if (!CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(), &startup, &info))
      info = {};
  }
  ~TRunningProgram() {
    if (!info.hProcess) return;
    TerminateProcess(info.hProcess, 0);
    // TerminateProcess only asks for the end and returns at once. The wait, at most 10 s, lets the
    // process go before a later test needs its files or its place on the screen.
    WaitForSingleObject(info.hProcess, 10000);
    CloseHandle(info.hProcess);
    CloseHandle(info.hThread);
  }
};

COLORREF ScreenPixel(POINT p) {
  // Reads the screen itself, not the window, so the colour is what a user would see there,
  // including anything drawn on top.
  HDC screen = GetDC(nullptr);
  COLORREF colour = GetPixel(screen, p.x, p.y);
  ReleaseDC(nullptr, screen);
  return colour;
}

// The stand-by movie's night sky; the small player's own background is white.
bool IsNightBlue(COLORREF c) { return GetBValue(c) > GetRValue(c) + 30 && GetRValue(c) < 90; }

TEST(ShippedFolder, ProgramStartsThereWithItsIconAndPlaysTheStandbyMovie) {
  const std::string folder = UnpackedFolder();
  ASSERT_FALSE(folder.empty()) << "could not copy the shipped folder";
  // With index -1 and no arrays to fill, the call extracts nothing and returns the number of icons
  // in the file.
  EXPECT_GE(ExtractIconExA((folder + "Quillora.exe").c_str(), -1, nullptr, nullptr, 0), 1u) << "no program icon";

  TRunningProgram program(folder);
  ASSERT_NE(program.info.hProcess, nullptr);
  HWND window = WaitForTopWindow(kMainCaption, program.info.dwProcessId);
  ASSERT_NE(window, nullptr);

  HWND player = nullptr;
  // The player is known by its size alone: a visible control of exactly 160 x 160. If several fit,
  // the last one listed is taken.
  for (const TControlInfo& control : ListControls(window)) {
    if (control.visible && control.bounds.right - control.bounds.left == 160 &&
        control.bounds.bottom - control.bounds.top == 160)
      player = control.hwnd;
  }
  ASSERT_NE(player, nullptr) << "no 160 x 160 small player";
  RECT bounds;
  GetWindowRect(player, &bounds);
  // Six pixels in from the corner, to be past a frame and still in the movie's sky.
  const POINT nearCorner{bounds.left + 6, bounds.top + 6};
  EXPECT_TRUE(WaitUntil([&] { return IsNightBlue(ScreenPixel(nearCorner)); }))
      << "the small player does not show Stop.swf; colour " << std::hex << ScreenPixel(nearCorner);
}

// Explorer's properties read these through the version API: every program of the shipped
// folder names the product, its version and what it is.
TEST(ShippedFolder, ProgramsCarryTheirVersion) {
  const std::string folder = WinePath(QUILLORA_SHIPPED_FOLDER) + "\\";
  struct TCase {
    const char* file;
    const char* description;
  } cases[] = {
      {"Quillora.exe", "Quillora screen saver maker"},
      {"Installer.bpk", "Quillora screen saver installer"},
      {"mpegdll.dll", "Quillora MPEG audio library"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.file);
    std::string path = folder + c.file;
    DWORD handle = 0, size = GetFileVersionInfoSizeA(path.c_str(), &handle);
    ASSERT_GT(size, 0u) << "no version resource";
    std::string block(size, '\0');
    ASSERT_TRUE(GetFileVersionInfoA(path.c_str(), 0, size, block.data()));
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueA(block.data(), "\\", reinterpret_cast<void**>(&fixed), &length));
    // The high word holds the major and the low word the minor version: MAKELONG(0, 2) is
    // 0x00020000, version 2.0.
    EXPECT_EQ(fixed->dwFileVersionMS, MAKELONG(0, 2));
    // A missing entry comes back as an empty text, so the comparison below fails and shows the
    // expected value instead of reading through a null pointer.
    auto text = [&](const std::string& name) {
      char* value = nullptr;
      UINT chars = 0;
      // The strings are looked up in one table only: language 0409 (US English) with code page
      // 04E4 (1252).
      if (!VerQueryValueA(block.data(), ("\\StringFileInfo\\040904E4\\" + name).c_str(), reinterpret_cast<void**>(&value), &chars) || !value)
        return std::string();
      return std::string(value);
    };
    EXPECT_EQ(text("ProductName"), "Quillora");
    EXPECT_EQ(text("FileVersion"), "2.00");
    EXPECT_EQ(text("FileDescription"), c.description);
    EXPECT_EQ(text("OriginalFilename"), c.file);
  }
}

}  // namespace
