#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Writes samples as raw signed 16-bit little-endian PCM; false (and no file) when it cannot.
bool WritePcmFile(const std::string& fileName, const std::vector<int16_t>& samples);
