#include "IniText.h"

#include "ByteStream.h"
#include "CodePage.h"
#include "FileError.h"
#include "TextUtil.h"

#include <cstdio>
#include <filesystem>
#include <memory>

namespace {

// Far above any description or project file; a larger file is not read as one.
constexpr size_t kMaxIniTextSize = 16 * 1024 * 1024;
constexpr size_t kReadChunkSize = 64 * 1024;

// The whole text of a regular file, or nothing when it cannot be read to its end (an I/O error,
// a file that grows past the bound while it is read).
std::optional<std::string> ReadBoundedText(const std::string& fileName) {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> in(std::fopen(fileName.c_str(), "rb"), &std::fclose);
  if (!in) return std::nullopt;
  std::string text, chunk(kReadChunkSize, '\0');
  while (size_t count = std::fread(chunk.data(), 1, chunk.size(), in.get())) {
    if (text.size() + count > kMaxIniTextSize) return std::nullopt;
    text.append(chunk, 0, count);
  }
  if (std::ferror(in.get())) return std::nullopt;
  return text;
}

// A header is a line whose first non-blank character is "["; the name runs to the first "]",
// or to the end of the line when there is none, so a broken header still starts a section.
std::optional<std::string_view> HeaderName(std::string_view line) {
  line = TrimBlanks(line);
  if (line.empty() || line[0] != '[') return std::nullopt;
  line.remove_prefix(1);
  return TrimBlanks(line.substr(0, line.find(']')));
}

std::string_view KeyOf(std::string_view line) {
  size_t equals = line.find('=');
  return equals == std::string_view::npos ? std::string_view() : TrimBlanks(line.substr(0, equals));
}

bool IsContent(std::string_view line) {
  std::string_view trimmed = TrimBlanks(line);
  return !trimmed.empty() && trimmed[0] != ';';
}

}  // namespace

// Line ends may be CR LF, LF or a lone CR (files edited on other systems); a missing final line
// end is fine. Every other byte, NUL and high bytes included, is kept as it is.
void TIniText::Parse(std::string_view text) {
  lines.clear();
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) end = text.size();
    lines.emplace_back(text.substr(start, end - start));
    if (end < text.size() && text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ++end;
    start = end + 1;
  }
}

std::string TIniText::Text() const {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

// A file that does not exist is an empty INI text, as for the Windows profile functions. One that
// exists but cannot be read whole (a folder, no access, an I/O error, over 16 MiB) is a failed
// load, reported by the result and never by an exception; the text is then left as it was.
bool TIniText::LoadFromFile(const std::string& fileName) {
  std::error_code error;
  std::filesystem::file_status status = std::filesystem::status(PathFromAnsi(fileName), error);
  if (status.type() == std::filesystem::file_type::not_found) {
    lines.clear();
    return true;
  }
  if (error || !std::filesystem::is_regular_file(status)) return false;
  std::optional<std::string> text = ReadBoundedText(fileName);
  if (!text) return false;
  Parse(*text);
  return true;
}

bool TIniText::SaveToFile(const std::string& fileName) const { return WriteFileReplacing(fileName, Text()); }

// Duplicate sections and keys: the first one wins, for reading and for writing, as with
// GetPrivateProfileString; later duplicates are kept in the text untouched.
std::optional<size_t> TIniText::FindSection(std::string_view section) const {
  for (size_t i = 0; i < lines.size(); ++i) {
    auto name = HeaderName(lines[i]);
    if (name && SameText(*name, section)) return i;
  }
  return std::nullopt;
}

size_t TIniText::SectionEnd(size_t header) const {
  size_t i = header + 1;
  while (i < lines.size() && !HeaderName(lines[i])) ++i;
  return i;
}

std::optional<size_t> TIniText::FindKey(size_t header, std::string_view key) const {
  size_t end = SectionEnd(header);
  for (size_t i = header + 1; i < end; ++i)
    if (IsContent(lines[i]) && lines[i].find('=') != std::string::npos && SameText(KeyOf(lines[i]), key)) return i;
  return std::nullopt;
}

std::optional<std::string> TIniText::ReadString(std::string_view section, std::string_view key) const {
  auto header = FindSection(section);
  if (!header) return std::nullopt;
  auto line = FindKey(*header, key);
  if (!line) return std::nullopt;
  std::string_view text = lines[*line];
  return std::string(TrimBlanks(text.substr(text.find('=') + 1)));
}

// The section's lines in file order, as written (key, "=", value), without blank and comment
// lines; readers of the list sections take the value themselves.
std::vector<std::string> TIniText::ReadSectionLines(std::string_view section) const {
  std::vector<std::string> result;
  auto header = FindSection(section);
  if (!header) return result;
  size_t end = SectionEnd(*header);
  for (size_t i = *header + 1; i < end; ++i)
    if (IsContent(lines[i])) result.push_back(lines[i]);
  return result;
}

bool TIniText::HasSection(std::string_view section) const { return FindSection(section).has_value(); }

// An existing key is replaced in place; a new key goes after the section's last content line,
// so blank lines that separate it from the next section stay where they are.
void TIniText::WriteString(std::string_view section, std::string_view key, std::string_view value) {
  std::string line = std::string(key) + "=" + std::string(value);
  auto header = FindSection(section);
  if (!header) {
    lines.push_back("[" + std::string(section) + "]");
    lines.push_back(line);
    return;
  }
  if (auto existing = FindKey(*header, key)) {
    lines[*existing] = line;
    return;
  }
  size_t insertAt = SectionEnd(*header);
  while (insertAt > *header + 1 && TrimBlanks(lines[insertAt - 1]).empty()) --insertAt;
  lines.insert(lines.begin() + insertAt, line);
}

// Writes the whole content to a temporary file beside the target and then replaces the target,
// so a failed write (full disk, missing folder) leaves the previous file as it was. The temporary
// name is unique, so two writers of one target never write into each other's file, and it is
// removed whatever happens. A read-only target is refused up front: renaming over it would
// succeed on some systems.
bool WriteFileReplacing(const std::string& fileName, std::string_view content) {
  std::error_code error;
  if (std::filesystem::exists(PathFromAnsi(fileName), error)) {
    std::FILE* probe = std::fopen(fileName.c_str(), "r+b");
    if (!probe) return false;
    std::fclose(probe);
  }
  std::string temporary;
  try {
    std::unique_ptr<TFileSink> out = TFileSink::CreateTemporaryBeside(fileName);
    temporary = out->FileName();
    out->Write(std::span(reinterpret_cast<const uint8_t*>(content.data()), content.size()));
    out->Close();
  } catch (const TFileError&) {
    if (!temporary.empty()) std::remove(temporary.c_str());
    return false;
  }
  std::filesystem::rename(PathFromAnsi(temporary), PathFromAnsi(fileName), error);
  if (error) std::remove(temporary.c_str());
  return !error;
}
