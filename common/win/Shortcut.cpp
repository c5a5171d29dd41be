#include "Shortcut.h"

#include "ComPtr.h"
#include "Folders.h"
#include "PathUtil.h"
#include "SaverPath.h"
#include "SystemError.h"

#include <shlobj.h>

namespace {

std::wstring WideText(const std::string& text) {
  int length = MultiByteToWideChar(CP_ACP, 0, text.data(), int(text.size()), nullptr, 0);
  std::wstring wide(length, L'\0');
  MultiByteToWideChar(CP_ACP, 0, text.data(), int(text.size()), wide.data(), length);
  return wide;
}

void CheckShellLink(HRESULT result, const std::string& linkFile) {
  if (FAILED(result)) RaiseSystemError("Cannot create the shortcut", linkFile, result);
}

}  // namespace

// Needs COM on the calling thread. A shell-link object that cannot be had is an error; a link
// that cannot be saved (no such folder, no rights) is only a false result, and an existing link
// file of the same name is replaced. A property the object refuses (a path too long for it)
// also gives false, and nothing is saved: a link without its target would only look made.
bool CreateShortcut(const std::string& linkFile, const std::string& description, const std::string& target,
                    const std::string& arguments, const std::string& workingDir, const std::string& iconFile,
                    int iconIndex, int showCmd) {
  TComPtr<IShellLinkA> link;
  CheckShellLink(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                  reinterpret_cast<void**>(link.Put())),
                 linkFile);
  if (FAILED(link->SetPath(target.c_str())) || FAILED(link->SetArguments(arguments.c_str()))) return false;
  if (!workingDir.empty() && FAILED(link->SetWorkingDirectory(workingDir.c_str()))) return false;
  if (!iconFile.empty() && FAILED(link->SetIconLocation(iconFile.c_str(), iconIndex))) return false;
  if (FAILED(link->SetShowCmd(showCmd))) return false;
  if (!description.empty() && FAILED(link->SetDescription(description.c_str()))) return false;

  TComPtr<IPersistFile> file;
  CheckShellLink(link.QueryInterface(file), linkFile);
  return SUCCEEDED(file->Save(WideText(linkFile).c_str(), TRUE));
}

// The description names the program in the Windows folder although it lies in the system folder,
// and the show command is 0: both are what installed savers have always carried. No arguments,
// so the shortcut opens the saver's settings.
void CreateSaverShortcut(std::string_view saverName) {
  std::string linkFile = SaverItemPath(GetDesktopDir(), saverName, ".lnk");
  std::string target = SaverItemPath(GetSystemDir(), saverName, ".scr");
  std::string description = JoinPath(GetWindowsDir(), std::string(saverName) + ".scr");
  CreateShortcut(linkFile, description, target, "", "", "", 0, 0);
  SHChangeNotify(SHCNE_CREATE, SHCNF_PATHA, linkFile.c_str(), nullptr);
}
