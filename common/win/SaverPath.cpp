#include "SaverPath.h"

#include "FileError.h"
#include "Package.h"
#include "PathUtil.h"

#include <windows.h>

// A saver name comes from a package or from the user and becomes a file name and a registry key
// name; it must not lead either out of its place. The plain-name check also keeps it within the
// 255 characters a registry key name may have.
bool IsSaverName(std::string_view saverName) { return IsPlainFileName(saverName); }

// The path of one of the saver's own items (the .scr, its .ini, the desktop .lnk): the name is
// refused before it meets the folder, and the whole path must fit the ANSI calls that use it.
// An unknown folder is refused too, or the item would land in whatever the current folder is.
std::string SaverItemPath(std::string_view folder, std::string_view saverName, std::string_view extension) {
  std::string name = std::string(saverName) + std::string(extension);
  CheckSaverName(saverName);
  if (folder.empty()) throw TFileError("No folder is known for \"" + name + "\"");
  std::string path = JoinPath(folder, name);
  if (path.size() >= MAX_PATH) throw TFileError("The path \"" + path + "\" is too long");
  return path;
}
