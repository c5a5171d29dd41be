#include "StubEntry.h"

#include <shellapi.h>

#include <cstdint>

#include "Application.h"
#include "Elevation.h"
#include "Folders.h"
#include "Handle.h"
#include "PathUtil.h"
#include "TextUtil.h"
#include "StubContext.h"
#include "Theme.h"
#include "unConfig.h"
#include "unInstaller.h"
#include "unPlayer.h"
#include "UserItems.h"

namespace {

constexpr char kMutexSuffix[] = "Quillora";
constexpr char kWorkingFolderName[] = "Quillora\\";

std::string GetTempFolder() {
  char buffer[MAX_PATH + 1] = "";
  DWORD length = GetTempPathA(sizeof buffer, buffer);
  if (length == 0 || length >= sizeof buffer) return {};
  return std::string(buffer, length);
}

void LoadThemeBeside(const std::string& programPath) { Theme().LoadFromFile(ThemeFileBeside(programPath)); }

// The installer needs administrator rights; without them it hands over to an elevated copy. That
// copy finds the first instance's agent in its last argument and leaves the user's items to it.
int RunInstaller(const std::string& programPath, std::vector<std::string> arguments) {
  HWND agent = arguments.empty() ? nullptr : ParseUserItemsArgument(arguments.back());
  if (agent)
    arguments.pop_back();
  else if (RestartElevated(SystemElevation(), programPath, arguments))
    return 0;
  Application().Initialize();
  LoadThemeBeside(programPath);
  TfmInstaller form(programPath, arguments, agent ? AgentUserItems(agent) : LocalUserItems());
  if (form.Refused()) return 1;
  Application().Run(form);
  return 0;
}

void RunPlayerMode(const std::string& programPath, const TSaverSwitch& saverSwitch) {
  Application().Initialize();
  LoadThemeBeside(programPath);
  switch (saverSwitch.letter) {
    case 'a':
      HostWindow = ParseHostWindow(saverSwitch.handleText);
      ChangeSaverPassword(HostWindow);
      break;
    case 'c': {
      HostWindow = ParseHostWindow(saverSwitch.handleText);
      TfmConfig form;
      Application().Run(form);
      break;
    }
    case 'p':
    case 'l':
      PreviewMode = true;
      HostWindow = ParseHostWindow(saverSwitch.handleText);
      // Without a real host window there is nothing to show the preview in.
      if (HostWindow && IsWindow(HostWindow)) {
        TfmPlayer form;
        Application().Run(form);
      }
      break;
    case 's': {
      TfmPlayer form;
      Application().Run(form);
      break;
    }
    default:
      break;
  }
}

}  // namespace

// The last byte of the program file selects the mode: exactly 1 is the screen saver.
bool IsPlayerModeFile(const std::string& programPath) {
  TFileHandle file(CreateFileA(programPath.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return false;
  LARGE_INTEGER offset{};
  offset.QuadPart = -1;
  if (!SetFilePointerEx(file.Get(), offset, nullptr, FILE_END)) return false;
  unsigned char marker = 0;
  DWORD read = 0;
  if (!ReadFile(file.Get(), &marker, 1, &read, nullptr) || read != 1) return false;
  return marker == 1;
}

// The file name's text before its first "." followed by "Quillora": "my.saver.scr" gives
// "myQuillora", a name without "." gives "Quillora" alone.
std::string MutexNameFor(const std::string& longProgramPath) {
  std::string name = ExtractFileName(longProgramPath);
  size_t dot = name.find('.');
  std::string base = dot == std::string::npos ? std::string() : name.substr(0, dot);
  return base + kMutexSuffix;
}

// "1234", "/p:1234" and " 1234\r" all give window 1234; a missing or non-numeric text gives 0.
HWND ParseHostWindow(std::string_view text) {
  size_t colon = text.find(':');
  if (colon != std::string_view::npos) text.remove_prefix(colon + 1);
  while (!text.empty() && static_cast<unsigned char>(text.front()) <= ' ') text.remove_prefix(1);
  while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ') text.remove_suffix(1);
  auto value = ParseInteger(text);
  if (!value || *value < INT32_MIN || *value > UINT32_MAX) return nullptr;
  return reinterpret_cast<HWND>(static_cast<intptr_t>(static_cast<int32_t>(static_cast<uint32_t>(*value))));
}

// No argument at all is "-c". The handle is after the first ":" of the switch, else the second
// argument (which may be missing).
TSaverSwitch ParseSaverSwitch(const std::vector<std::string>& arguments) {
  std::string text = arguments.empty() ? std::string("-c") : arguments[0];
  TSaverSwitch result;
  result.isSwitch = !text.empty() && (text[0] == '-' || text[0] == '/');
  if (!result.isSwitch) return result;
  if (text.size() > 1) {
    char c = text[1];
    result.letter = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  }
  if (text.find(':') != std::string::npos)
    result.handleText = text;
  else if (arguments.size() > 1)
    result.handleText = arguments[1];
  return result;
}

std::string WorkingFolderFor(const std::string& tempFolder) {
  return IncludeTrailingBackslash(tempFolder) + kWorkingFolderName;
}

void ChangeSaverPassword(HWND handle) {
  using TPwdChangePassword = DWORD(WINAPI*)(LPCSTR, HWND, DWORD, void*);
  TLibrary mpr(LoadLibraryExA("Mpr.Dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32));
  if (!mpr) return;
  auto function = reinterpret_cast<TPwdChangePassword>(
      reinterpret_cast<void*>(GetProcAddress(mpr.Get(), "PwdChangePasswordA")));
  if (function) function("SCRSAVE", handle, 0, nullptr);
}

// Deletes the folder with everything in it, silently. The source list is sized to the path
// (plus the two closing zeros), so a long path is never cut short into a different folder.
bool DeleteFolderTree(const std::string& path) {
  if (path.empty()) return false;
  std::string from = path;
  from.append(2, '\0');
  SHFILEOPSTRUCTA op{};
  op.wFunc = FO_DELETE;
  op.pFrom = from.c_str();
  op.fFlags = FOF_SILENT | FOF_NOCONFIRMATION | FOF_NOCONFIRMMKDIR | FOF_NOERRORUI;
  return SHFileOperationA(&op) == 0 && !op.fAnyOperationsAborted;
}

namespace {

// The saver's private folder in the temporary folder, there while the saver runs and deleted
// however the run ends (a preview whose host window goes while it starts ends by an error).
// Without a temporary folder there is no safe place for it: none is made, so nothing relative
// to the current folder is ever deleted.
class TWorkingFolder {
public:
  TWorkingFolder() {
    std::string tempFolder = GetTempFolder();
    if (tempFolder.empty()) return;
    path = WorkingFolderFor(tempFolder);
    // Made with every missing parent; a failure is ignored, as nothing is written into it.
    if (!FolderExists(path)) CreateFolderPath(path);
  }
  ~TWorkingFolder() {
    if (!path.empty()) DeleteFolderTree(path.substr(0, path.size() - 1));
  }
  TWorkingFolder(const TWorkingFolder&) = delete;
  TWorkingFolder& operator=(const TWorkingFolder&) = delete;

private:
  std::string path;
};

}  // namespace

int RunStub(const std::vector<std::string>& arguments) {
  std::string programPath = GetProgramPath();
  if (!IsPlayerModeFile(programPath)) return RunInstaller(programPath, arguments);

  // Nothing tests the mutex; it is held for the run as a sign that a saver is running.
  TKernelHandle mutex(CreateMutexA(nullptr, TRUE, MutexNameFor(GetLongFileName(programPath)).c_str()));
  TSaverSwitch saverSwitch = ParseSaverSwitch(arguments);
  if (!saverSwitch.isSwitch) return 0;

  TWorkingFolder workingFolder;
  RunPlayerMode(programPath, saverSwitch);
  return 0;
}
