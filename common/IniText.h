#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// INI text kept line by line in file order, edited in place and written back with CR LF.
class TIniText {
public:
  void Parse(std::string_view text);
  std::string Text() const;
  bool LoadFromFile(const std::string& fileName);
  bool SaveToFile(const std::string& fileName) const;

  std::optional<std::string> ReadString(std::string_view section, std::string_view key) const;
  std::vector<std::string> ReadSectionLines(std::string_view section) const;
  bool HasSection(std::string_view section) const;
  void WriteString(std::string_view section, std::string_view key, std::string_view value);

private:
  std::optional<size_t> FindSection(std::string_view section) const;
  size_t SectionEnd(size_t header) const;
  std::optional<size_t> FindKey(size_t header, std::string_view key) const;

  std::vector<std::string> lines;
};

bool WriteFileReplacing(const std::string& fileName, std::string_view content);
