/*
 * Runs the shell's folder browser modally and turns its outcome into one path. The callback shares
 * a state record with the caller through the dialog's data pointer, so the record need only live
 * until the browse call returns.
 */
#include "FolderDialog.h"

#include <shlobj.h>

#include "Dialogs.h"
#include "PathUtil.h"

namespace {

struct TBrowseState {
  std::string start;
  std::string selected;  // the folder selected in the tree
  std::string typed;     // a confirmed name of a folder that does not exist
};

// Empty for a null item, as after a cancel, and for an item with no file system path.
std::string PathOf(LPCITEMIDLIST item) {
  char path[MAX_PATH] = "";
  return item && SHGetPathFromIDListA(item, path) ? std::string(path) : std::string();
}

int CALLBACK BrowseCallback(HWND dialog, UINT message, LPARAM lParam, LPARAM data) {
  auto& state = *reinterpret_cast<TBrowseState*>(data);
  switch (message) {
    case BFFM_INITIALIZED:
      SendMessageA(dialog, BFFM_SETSELECTIONA, TRUE, reinterpret_cast<LPARAM>(state.start.c_str()));
      break;
    case BFFM_SELCHANGED:
      state.selected = PathOf(reinterpret_cast<LPCITEMIDLIST>(lParam));
      break;
    case BFFM_VALIDATEFAILEDA: {
      std::string name = reinterpret_cast<const char*>(lParam);
      // A name without a drive or share is taken inside the folder selected in the tree.
      bool full = name.size() >= 2 && (name[1] == ':' || name.starts_with("\\\\"));
      // With C:\Games selected, "New" becomes C:\Games\New, while "D:\New" stays as typed.
      std::string folder = full ? name : JoinPath(state.selected, name);
      std::string question = "The folder \"" + folder + "\" does not exist. Use it anyway?";
      // Nonzero keeps the dialog open for another try; zero lets it close.
      if (ShowMessageBox(dialog, question, "Select Folder", MB_YESNO | MB_ICONQUESTION) != IDYES) return 1;
      state.typed = folder;
      return 0;
    }
  }
  return 0;
}

}  // namespace

std::string SelectFolder(HWND owner, const std::string& title, const std::string& startFolder) {
  TBrowseState state{startFolder, startFolder, ""};
  BROWSEINFOA info{};
  info.hwndOwner = owner;
  info.lpszTitle = title.c_str();
  info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_EDITBOX | BIF_VALIDATE | BIF_NEWDIALOGSTYLE | BIF_NONEWFOLDERBUTTON;
  info.lpfn = BrowseCallback;
  info.lParam = reinterpret_cast<LPARAM>(&state);
  PIDLIST_ABSOLUTE item = SHBrowseForFolderA(&info);
  std::string chosen = PathOf(item);
  if (item) CoTaskMemFree(item);
  // A confirmed name has no folder behind it yet, so it must win over the item the dialog returns.
  if (!state.typed.empty()) return state.typed;
  return chosen.empty() ? startFolder : chosen;
}
