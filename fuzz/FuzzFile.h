#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// The functions under test take file names, so each input goes through a file of this process.
std::string FuzzFileName(const char* suffix);
void WriteFuzzFile(const std::string& fileName, const uint8_t* data, size_t size);
std::string ReadFuzzFile(const std::string& fileName);
