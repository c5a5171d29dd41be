#include "PathUtil.h"

#include "CodePage.h"
#include "TextUtil.h"

#include <array>
#include <filesystem>

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// The byte where the character after the one at `at` begins. A lead byte takes the next byte
// with it, whatever that is: on double-byte code pages it may be "\" or "|".
size_t NextCharacter(std::string_view text, size_t at) { return at + (IsLeadByte(text[at]) && at + 1 < text.size() ? 2 : 1); }

// Where the last character begins, or npos for empty text.
size_t LastCharacter(std::string_view text) {
  size_t last = std::string_view::npos;
  for (size_t at = 0; at < text.size(); at = NextCharacter(text, at)) last = at;
  return last;
}

bool EndsInSeparator(std::string_view path) { return !path.empty() && IsSeparator(path[LastCharacter(path)]); }

size_t NameStart(std::string_view path) {
  size_t start = 0;
  for (size_t at = 0; at < path.size(); at = NextCharacter(path, at))
    if (IsSeparator(path[at]) || path[at] == ':') start = at + 1;
  return start;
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
  if (!path.empty() && !EndsInSeparator(path)) path += char(std::filesystem::path::preferred_separator);
  path += name;
  return path;
}

// Folder strings passed between units end in a backslash; this adds one when it is missing.
std::string IncludeTrailingBackslash(std::string_view folder) {
  std::string result(folder);
  if (!EndsInSeparator(result)) result += '\\';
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
// name, no device names, and no trailing dot or blank, which Windows would silently drop. The
// walk goes by characters, so the second byte of a double-byte character is never taken for "\"
// or "|"; a lead byte without its second byte is refused.
bool IsPlainFileName(std::string_view name) {
  if (name.empty() || name.size() > kMaxNameLength || name == "." || name == "..") return false;
  for (size_t at = 0; at < name.size(); at = NextCharacter(name, at)) {
    unsigned char c = name[at];
    if (IsLeadByte(name[at]) ? at + 1 == name.size() : c < 32 || std::string_view("\\/:*?\"<>|").find(char(c)) != std::string_view::npos)
      return false;
  }
  if (name.back() == '.' || name.back() == ' ') return false;
  std::string_view stem = name.substr(0, name.find('.'));
  for (std::string_view reserved : kReservedNames)
    if (SameText(TrimBlanks(stem), reserved)) return false;
  return true;
}
