/*
 * Turns the WAV files that captured streams leave on disk into figures a test can check: how long
 * each stream ran, how long it was loud and how long each asked tone sounded. A TSoundCapture is
 * made before the program under test starts, because its constructor deletes earlier captures;
 * Mark then sets aside the files present so far, and Heard reads the others from their beginning.
 * Each file passes through ParseWave and FirstChannel and is judged in blocks, first by loudness
 * and then by tone. ToneWave goes the other way and builds a WAV file with a known tone to play.
 */
#include "SoundCapture.h"

#include <windows.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <numbers>
#include <stdexcept>

#include "StubProcess.h"
#include "TestMovies.h"
#include "WinePath.h"

namespace {

constexpr char kCaptureVariable[] = "QUILLORA_SOUND_CAPTURE";
constexpr size_t kWaveHeader = 44;  // RIFF, fmt and data headers as the capture writes them
constexpr size_t kBlockFrames = 1024;  // listened to at a time, about 23 ms at 44.1 kHz
// Both limits are on the 16-bit scale. A tone made at 8000 has an RMS of about 5657, so it passes
// both with room for some loss in mixing.
constexpr double kLoudRms = 300, kHeardAmplitude = 2000;  // the tones are made at 8000

struct TWave {
  int channels = 0, rate = 0, bits = 0, formatTag = 0;
  bool open = false;  // the data's length is written when the stream closes
  std::string data;
};

TWave ParseWave(const std::string& bytes) {
  TWave w;
  // A file too short for its headers, or not RIFF, gives a rate of 0, which Heard takes as nothing
  // written yet.
  if (bytes.size() < kWaveHeader || bytes.compare(0, 4, "RIFF") != 0) return w;
  auto u16 = [&](size_t at) { return int(uint8_t(bytes[at]) | uint8_t(bytes[at + 1]) << 8); };
  w.formatTag = u16(20);
  w.channels = u16(22);
  w.rate = u16(24) | u16(26) << 16;
  w.bits = u16(34);
  w.open = u16(40) == 0 && u16(42) == 0;
  // Takes everything after the headers and ignores the length field, which is still 0 while the
  // stream is open.
  w.data = bytes.substr(kWaveHeader);
  return w;
}

// The first channel's samples of the stream, scaled as 16-bit samples.
std::vector<float> FirstChannel(const TWave& w) {
  std::vector<float> samples;
  const bool isFloat = w.formatTag == 3 && w.bits == 32, isShort = w.formatTag == 1 && w.bits == 16;
  // An unknown format throws, because reading it as silence would look like a program that plays
  // nothing.
  if ((!isFloat && !isShort) || w.channels <= 0)
    throw std::runtime_error("captured sound in format " + std::to_string(w.formatTag) + "/" + std::to_string(w.bits));
  const size_t frameBytes = size_t(w.channels) * size_t(w.bits / 8);
  // A frame only half written at the end of an open stream is left out.
  for (size_t at = 0; at + frameBytes <= w.data.size(); at += frameBytes) {
    if (isFloat) {
      float f;
      std::memcpy(&f, w.data.data() + at, sizeof f);
      // Float samples run from -1 to 1; this puts them on the scale the limits above use.
      samples.push_back(f * 32768.0f);
    } else {
      int16_t s;
      std::memcpy(&s, w.data.data() + at, sizeof s);
      samples.push_back(float(s));
    }
  }
  return samples;
}

// The amplitude of a sine at hz in a block, through a Hann window.
double ToneAmplitude(const float* block, size_t count, int hz, int rate) {
  double re = 0, im = 0, weights = 0;
  for (size_t i = 0; i < count; ++i) {
    double w = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * double(i) / double(count - 1));
    double phase = 2 * std::numbers::pi * hz * double(i) / rate;
    re += w * block[i] * std::cos(phase);
    im -= w * block[i] * std::sin(phase);
    weights += w;
  }
  // A matching sine of amplitude A sums to about A / 2 times the weights, whatever its phase,
  // hence the 2. For 8000 the sum is 4000 times the weights and the result is 8000.
  return 2 * std::hypot(re, im) / weights;
}

}  // namespace

TSoundCapture::TSoundCapture() {
  const char* name = std::getenv(kCaptureVariable);
  if (!name) throw std::runtime_error(std::string(kCaptureVariable) + " names no file");
  firstStream_ = WinePath(name);
  // Keeps the trailing backslash, since the file names found are appended to it directly.
  folder_ = firstStream_.substr(0, firstStream_.rfind('\\') + 1);
  CreateDirectoryA(folder_.c_str(), nullptr);
  for (const std::string& stream : FileNamesMatching(firstStream_ + "*")) DeleteFileA((folder_ + stream).c_str());
}

void TSoundCapture::Mark() {
  // Names are added to those of earlier marks, so a stream once set aside stays so.
  for (const std::string& name : FileNamesMatching(firstStream_ + "*")) marked_.insert(name);
}

std::vector<TStreamHeard> TSoundCapture::Heard(const std::vector<int>& tones) const {
  std::vector<TStreamHeard> heard;
  for (const std::string& name : FileNamesMatching(firstStream_ + "*")) {
    if (marked_.count(name)) continue;
    TWave wave = ParseWave(ReadWholeFile(folder_ + name));
    if (wave.rate <= 0) continue;  // opened, nothing written yet
    std::vector<float> samples = FirstChannel(wave);
    if (samples.empty()) continue;
    TStreamHeard stream;
    stream.file = name;
    stream.open = wave.open;
    stream.seconds = double(samples.size()) / wave.rate;
    const double blockSeconds = double(kBlockFrames) / wave.rate;
    // A last piece shorter than a block counts in seconds but is not listened to.
    for (size_t at = 0; at + kBlockFrames <= samples.size(); at += kBlockFrames) {
      const float* block = samples.data() + at;
      double energy = 0;
      for (size_t i = 0; i < kBlockFrames; ++i) energy += double(block[i]) * block[i];
      if (std::sqrt(energy / kBlockFrames) < kLoudRms) continue;
      stream.loudSeconds += blockSeconds;
      // One block can count for several tones. At 44.1 kHz a block separates tones about 86 Hz or
      // more apart; closer ones may be taken for each other.
      for (int hz : tones)
        if (ToneAmplitude(block, kBlockFrames, hz, wave.rate) >= kHeardAmplitude) stream.toneSeconds[hz] += blockSeconds;
    }
    heard.push_back(stream);
  }
  return heard;
}

std::string ToneWave(int hz, int seconds) {
  const std::vector<uint8_t> samples = ToneBytes(hz, 0, kToneRate * seconds);
  TBitWriter w;
  w.Append({'R', 'I', 'F', 'F'});
  // The RIFF length leaves out its own 8 bytes: 44 bytes of headers less 8 is 36, plus the
  // samples.
  w.U32(uint32_t(36 + samples.size()));
  w.Append({'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  w.U32(16);
  w.U16(1);  // PCM
  w.U16(1);  // mono
  w.U32(kToneRate);
  w.U32(kToneRate * 2);
  w.U16(2);
  w.U16(16);
  w.Append({'d', 'a', 't', 'a'});
  w.U32(uint32_t(samples.size()));
  w.Append(samples);
  return std::string(w.bytes.begin(), w.bytes.end());
}
