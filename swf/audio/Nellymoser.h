#pragma once
// Nellymoser (Asao) sound: mono, in blocks of 64 bytes that each give 256 samples.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

constexpr size_t kNellymoserBlockBytes = 64;
constexpr size_t kNellymoserBlockSamples = 256;

void DecodeNellymoser(std::span<const uint8_t> data, std::vector<int16_t>& out);
