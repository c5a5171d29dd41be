/*
 * Wraps the system's colour, file, folder and message dialogs as blocking calls. Both file dialogs
 * go through RunFileDialog, which translates a TFileDialog into the system structure, shows the
 * dialog and writes the selection back into FileNames and FileName. When a file dialog is
 * cancelled, both fields keep their previous contents.
 */
#include "Dialogs.h"

#include <commdlg.h>
#include <objbase.h>
#include <shlobj.h>

#include "PathUtil.h"

bool TColorDialog::Execute(HWND owner) {
  CHOOSECOLORA cc{};
  cc.lStructSize = sizeof cc;
  cc.hwndOwner = owner;
  cc.rgbResult = Color;
  cc.lpCustColors = customColors;
  cc.Flags = CC_RGBINIT | CC_ANYCOLOR;
  if (!ChooseColorA(&cc)) return false;
  // Reached only on OK, so cancelling keeps the last colour. The custom colours live in the object
  // and carry over to its next call.
  Color = cc.rgbResult;
  return true;
}

namespace {

// "A|*.a|B|*.b" becomes the double-zero-terminated list the common dialogs take.
std::string FilterList(const std::string& filter) {
  std::string list = filter;
  for (char& c : list)
    if (c == '|') c = '\0';
  // The list must end in two zeros; c_str() alone would add just one after the last pattern.
  list.append(2, '\0');
  return list;
}

// The buffer holds either one path, or a folder followed by the chosen names.
std::vector<std::string> SplitSelection(const char* buffer) {
  std::vector<std::string> parts;
  // Each name ends in a zero and an empty name ends the list. The parts "C:\d", "a.txt" and
  // "b.txt" become two paths in C:\d, while a single part is already a full path.
  for (const char* p = buffer; *p; p += std::char_traits<char>::length(p) + 1) parts.emplace_back(p);
  if (parts.size() <= 1) return parts;
  std::vector<std::string> files;
  for (size_t i = 1; i < parts.size(); ++i) files.push_back(JoinPath(parts[0], parts[i]));
  return files;
}

bool RunFileDialog(TFileDialog& d, HWND owner, bool save) {
  std::vector<char> buffer(d.MultiSelect ? 64 * 1024 : MAX_PATH * 2, '\0');
  // At most one character less than the buffer's size is copied, so the zero-filled buffer keeps
  // its terminator.
  d.FileName.copy(buffer.data(), std::min(d.FileName.size(), buffer.size() - 1));
  std::string filter = FilterList(d.Filter);
  OPENFILENAMEA ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = owner;
  ofn.lpstrFilter = d.Filter.empty() ? nullptr : filter.c_str();
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = buffer.data();
  ofn.nMaxFile = static_cast<DWORD>(buffer.size());
  ofn.lpstrInitialDir = d.InitialDir.empty() ? nullptr : d.InitialDir.c_str();
  ofn.lpstrTitle = d.Title.empty() ? nullptr : d.Title.c_str();
  ofn.lpstrDefExt = d.DefaultExt.empty() ? nullptr : d.DefaultExt.c_str();
  ofn.Flags = OFN_EXPLORER | OFN_HIDEREADONLY | OFN_NOCHANGEDIR | OFN_PATHMUSTEXIST;
  if (save) {
    if (d.OverwritePrompt) ofn.Flags |= OFN_OVERWRITEPROMPT;
    if (!GetSaveFileNameA(&ofn)) return false;
  } else {
    ofn.Flags |= OFN_FILEMUSTEXIST;
    if (d.MultiSelect) ofn.Flags |= OFN_ALLOWMULTISELECT;
    if (!GetOpenFileNameA(&ofn)) return false;
  }
  d.FileNames = SplitSelection(buffer.data());
  if (d.FileNames.empty()) return false;
  d.FileName = d.FileNames.front();
  return true;
}

}  // namespace

bool TFileDialog::ExecuteOpen(HWND owner) { return RunFileDialog(*this, owner, false); }
bool TFileDialog::ExecuteSave(HWND owner) { return RunFileDialog(*this, owner, true); }

std::optional<std::string> BrowseForFolder(HWND owner, const std::string& title) {
  BROWSEINFOA bi{};
  bi.hwndOwner = owner;
  bi.lpszTitle = title.c_str();
  bi.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE;
  PIDLIST_ABSOLUTE pidl = SHBrowseForFolderA(&bi);
  if (!pidl) return std::nullopt;
  char path[MAX_PATH] = "";
  bool ok = SHGetPathFromIDListA(pidl, path);
  // The shell allocated the ID list, so it is freed here, ahead of both returns.
  CoTaskMemFree(pidl);
  if (!ok) return std::nullopt;
  return std::string(path);
}

int ShowMessageBox(HWND owner, const std::string& text, const std::string& caption, UINT flags) {
  return MessageBoxA(owner, text.c_str(), caption.c_str(), flags);
}
