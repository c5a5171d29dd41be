#include "PathUtil.h"

#include "TextUtil.h"

#include <array>
#include <filesystem>

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

size_t NameStart(std::string_view path) {
  size_t last = path.find_last_of("\\/:");
  return last == std::string_view::npos ? 0 : last + 1;
}

// Device names that Windows opens as devices whatever folder or extension they come with.
constexpr std::array<std::string_view, 22> kReservedNames = {
  "CON", "PRN", "AUX", "NUL", "COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7",
  "COM8", "COM9", "LPT1", "LPT2", "LPT3", "LPT4", "LPT5", "LPT6", "LPT7", "LPT8", "LPT9",
};

constexpr size_t kMaxNameLength = 255;

}  // namespace

// The one way to put a name into a folder: exactly one separator between them, the system's own
// ("\" on Windows) unless the folder already ends in one.
std::string JoinPath(std::string_view folder, std::string_view name) {
  std::string path(folder);
  if (!path.empty() && !IsSeparator(path.back())) path += char(std::filesystem::path::preferred_separator);
  path += name;
  return path;
}

// Folder strings passed between units end in a backslash; this adds one when it is missing.
std::string IncludeTrailingBackslash(std::string_view folder) {
  std::string result(folder);
  if (result.empty() || !IsSeparator(result.back())) result += '\\';
  return result;
}

std::string ExtractFileName(std::string_view path) { return std::string(path.substr(NameStart(path))); }

// The extension with its dot and letter case, or empty; a dot in a folder name does not count.
std::string ExtractFileExt(std::string_view path) {
  std::string_view name = path.substr(NameStart(path));
  size_t dot = name.rfind('.');
  return dot == std::string_view::npos ? std::string() : std::string(name.substr(dot));
}

std::string ChangeFileExt(std::string_view path, std::string_view extension) {
  std::string_view name = path.substr(NameStart(path));
  size_t dot = name.rfind('.');
  size_t keep = dot == std::string_view::npos ? path.size() : NameStart(path) + dot;
  return std::string(path.substr(0, keep)) + std::string(extension);
}

// Names that come from outside (package entries, saver names) must stay inside the folder they
// are joined to: no separators or drive colons, no "." or "..", nothing Windows forbids in a file
// name, no device names, and no trailing dot or blank, which Windows would silently drop.
bool IsPlainFileName(std::string_view name) {
  if (name.empty() || name.size() > kMaxNameLength || name == "." || name == "..") return false;
  for (unsigned char c : name)
    if (c < 32 || std::string_view("\\/:*?\"<>|").find(char(c)) != std::string_view::npos) return false;
  if (name.back() == '.' || name.back() == ' ') return false;
  std::string_view stem = name.substr(0, name.find('.'));
  for (std::string_view reserved : kReservedNames)
    if (SameText(TrimBlanks(stem), reserved)) return false;
  return true;
}
