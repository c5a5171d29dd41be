#pragma once
#include <string>
#include <string_view>
#include <vector>

// Builds one JSON text; commas and nesting are tracked so callers only name what comes next.
class TJsonWriter {
public:
  TJsonWriter& BeginObject();
  TJsonWriter& EndObject();
  TJsonWriter& BeginArray();
  TJsonWriter& EndArray();
  TJsonWriter& Key(std::string_view name);
  TJsonWriter& String(std::string_view value);
  TJsonWriter& Bool(bool value);
  TJsonWriter& Number(long long value);
  TJsonWriter& StringArray(const std::vector<std::string>& values);
  const std::string& Text() const { return text; }

private:
  void BeforeValue();
  void Open(char bracket);
  void Close(char bracket);

  std::string text;
  std::vector<bool> firstInLevel;
  bool afterKey = false;
};

std::string JsonQuoted(std::string_view value);
