/*
 * Builds JSON by appending to a single string. Keys and values pass through BeforeValue, which
 * settles from afterKey and the stack of per-level flags whether a comma is due. Open pushes a
 * flag for the new level and Close pops it, so each Begin call needs its End call.
 */
#include "JsonWriter.h"

#include "TextUtil.h"

#include <cstdio>

// Quotes, backslashes and control bytes are escaped; bytes above 127 pass through unchanged,
// since our texts are ANSI and readers want the bytes as they are in the files.
std::string JsonQuoted(std::string_view value) {
  std::string out = "\"";
  // Unsigned, because as a negative char a byte such as 0xE4 would pass the c < 0x20 test and be
  // escaped.
  for (unsigned char c : value) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      default:
        if (c < 0x20 || c == 0x7F) {
          char escaped[8];
          std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
          out += escaped;
        } else {
          out += char(c);
        }
    }
  }
  return out + "\"";
}

void TJsonWriter::BeforeValue() {
  // The value after a key follows ": " and takes no comma.
  if (afterKey) {
    afterKey = false;
    return;
  }
  if (!firstInLevel.empty()) {
    // In [1, 2] the 1 finds true and clears it, so the 2 writes ", " first.
    if (!firstInLevel.back()) text += ", ";
    firstInLevel.back() = false;
  }
}

void TJsonWriter::Open(char bracket) {
  // Runs before the push, since the comma belongs to the enclosing level.
  BeforeValue();
  text += bracket;
  firstInLevel.push_back(true);
}

void TJsonWriter::Close(char bracket) {
  firstInLevel.pop_back();
  text += bracket;
}

TJsonWriter& TJsonWriter::BeginObject() { Open('{'); return *this; }
TJsonWriter& TJsonWriter::EndObject() { Close('}'); return *this; }
TJsonWriter& TJsonWriter::BeginArray() { Open('['); return *this; }
TJsonWriter& TJsonWriter::EndArray() { Close(']'); return *this; }

TJsonWriter& TJsonWriter::Key(std::string_view name) {
  BeforeValue();
  text += JsonQuoted(name) + ": ";
  afterKey = true;
  return *this;
}

TJsonWriter& TJsonWriter::String(std::string_view value) {
  BeforeValue();
  text += JsonQuoted(value);
  return *this;
}

TJsonWriter& TJsonWriter::Bool(bool value) {
  BeforeValue();
  text += value ? "true" : "false";
  return *this;
}

TJsonWriter& TJsonWriter::Number(long long value) {
  BeforeValue();
  text += IntToStr(value);
  return *this;
}

TJsonWriter& TJsonWriter::StringArray(const std::vector<std::string>& values) {
  BeginArray();
  for (const std::string& value : values) String(value);
  return EndArray();
}
