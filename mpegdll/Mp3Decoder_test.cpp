#include "Mp3Decoder.h"
#include "Mp3Header.h"
#include "Mp3TestData.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

namespace {

using mp3test::CorpusPath;
using mp3test::DecodeAll;
using mp3test::ReadFileBytes;

std::vector<uint8_t> Corpus(const char* name) {
  std::vector<uint8_t> bytes = ReadFileBytes(CorpusPath(name));
  EXPECT_FALSE(bytes.empty()) << "corpus file missing: " << name;
  return bytes;
}

std::vector<uint8_t> Concat(std::initializer_list<std::vector<uint8_t>> parts) {
  std::vector<uint8_t> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

std::vector<uint8_t> Text(const char* text) { return std::vector<uint8_t>(text, text + std::strlen(text)); }

TEST(Mp3Header, SizesAndRejectedFields) {
  struct TCase {
    uint8_t bytes[4];
    bool valid;
    int sampleRate, channels, frameBytes, samples;
  };
  const TCase cases[] = {
      {{0xFF, 0xFB, 0x90, 0x64}, true, 44100, 2, 417, 1152},  // MPEG-1 L3 128k joint stereo
      {{0xFF, 0xFB, 0x92, 0xC4}, true, 44100, 1, 418, 1152},  // padded, mono
      {{0xFF, 0xF3, 0x80, 0x44}, true, 22050, 2, 208, 576},   // MPEG-2 L3 64k
      {{0xFF, 0xE3, 0x18, 0xC4}, true, 8000, 1, 72, 576},     // MPEG-2.5 L3 8k at 8 kHz
      {{0xFF, 0xFF, 0x14, 0xC0}, true, 48000, 1, 32, 384},    // MPEG-1 Layer I 32k
      {{0xFF, 0xEB, 0x90, 0x64}, false, 0, 0, 0, 0},          // reserved version
      {{0xFF, 0xF9, 0x90, 0x64}, false, 0, 0, 0, 0},          // reserved layer
      {{0xFF, 0xFB, 0xF0, 0x64}, false, 0, 0, 0, 0},          // bit rate index 15
      {{0xFF, 0xFB, 0x9C, 0x64}, false, 0, 0, 0, 0},          // sample rate index 3
      {{0xFF, 0xFB, 0x90, 0x66}, false, 0, 0, 0, 0},          // reserved emphasis
      {{0xFE, 0xFB, 0x90, 0x64}, false, 0, 0, 0, 0},          // no sync
  };
  for (const TCase& c : cases) {
    mp3::TFrameHeader h;
    ASSERT_EQ(mp3::ParseHeader(c.bytes, h), c.valid) << int(c.bytes[1]) << " " << int(c.bytes[2]);
    if (!c.valid) continue;
    EXPECT_EQ(h.SampleRate(), c.sampleRate);
    EXPECT_EQ(h.Channels(), c.channels);
    EXPECT_EQ(h.FrameBytes(0), c.frameBytes);
    EXPECT_EQ(h.SamplesPerFrame(), c.samples);
  }
}

// Tags before and after the audio, and junk before the first frame, leave the audio unchanged.
TEST(Mp3Decoder, SkipsTagsAndLeadingJunk) {
  std::vector<uint8_t> audio = Corpus("ILL2_layer3.bit");  // ten whole frames
  mp3test::TDecoded plain = DecodeAll(audio);
  ASSERT_GT(plain.samples.size(), 0u);
  std::vector<uint8_t> id3v2 = {'I', 'D', '3', 3, 0, 0, 0, 0, 0, 20};
  id3v2.resize(30, 0xFF);  // frame-like bytes inside the tag must not be played
  std::vector<uint8_t> junk = Text("not audio \xFF\xFB junk");
  std::vector<uint8_t> ape = Concat({Text("APETAGEX"), {0xD0, 0x07, 0, 0, 40, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0xA0}, std::vector<uint8_t>(8, 0)});
  ape.resize(32 + 40, 0xFF);
  std::vector<uint8_t> id3v1 = Text("TAG");
  id3v1.resize(128, 0xFF);
  struct TCase {
    const char* what;
    std::vector<uint8_t> stream;
  };
  const TCase cases[] = {
      {"ID3v2 first", Concat({id3v2, audio})},
      {"junk first", Concat({junk, audio})},
      {"ID3v1 last", Concat({audio, id3v1})},
      {"APE and ID3v1 last", Concat({audio, ape, id3v1})},
      {"everything", Concat({id3v2, junk, audio, ape, id3v1})},
  };
  for (const TCase& c : cases) {
    mp3test::TDecoded decoded = DecodeAll(c.stream);
    EXPECT_EQ(decoded.samples, plain.samples) << c.what;
  }
}

// Layer I/II frames are skipped; a Layer III stream after them still plays.
TEST(Mp3Decoder, SkipsLayer2Frames) {
  std::vector<uint8_t> layer2(417 * 3, 0);
  for (int f = 0; f < 3; ++f) {
    const uint8_t header[4] = {0xFF, 0xFD, 0x90, 0x04};  // MPEG-1 Layer II 128k 44.1 kHz
    std::memcpy(&layer2[size_t(f) * 417], header, 4);
  }
  EXPECT_TRUE(DecodeAll(layer2).samples.empty());
  std::vector<uint8_t> audio = Corpus("l3-he_mode.bit");
  EXPECT_EQ(DecodeAll(Concat({layer2, audio})).samples, DecodeAll(audio).samples);
}

TEST(Mp3Decoder, ScanCountsWhatDecodingGives) {
  for (const char* name : {"l3-he_44khz.bit", "l3-nonstandard-sin1k0db_lame_vbrtag.bit", "M2L3_noise.bit"}) {
    std::vector<uint8_t> bytes = Corpus(name);
    mp3::TMemoryInput input(bytes);
    mp3::TStreamInfo info = mp3::TDecoder::Scan(input);
    mp3test::TDecoded decoded = DecodeAll(bytes);
    EXPECT_TRUE(info.valid) << name;
    EXPECT_EQ(info.sampleRate, decoded.sampleRate) << name;
    EXPECT_EQ(info.channels, decoded.channels) << name;
    EXPECT_EQ(size_t(info.samples), decoded.SamplesPerChannel()) << name;
  }
}

// Damaged input: cut anywhere, bytes flipped at random (fixed seed), or nothing but sync bytes.
// The decoder must end without fault; what it plays is not checked.
TEST(Mp3Decoder, SurvivesDamagedStreams) {
  std::vector<uint8_t> source = Corpus("l3-he_mode.bit");
  std::vector<uint8_t> lsf = Corpus("M2L3_noise.bit");
  source.resize(16000);
  lsf.resize(8000);
  for (size_t cut = 0; cut < 3000; cut += 97) DecodeAll(std::vector<uint8_t>(source.begin(), source.begin() + cut));
  std::mt19937 random(20261215);
  for (const std::vector<uint8_t>* base : {&source, &lsf}) {
    for (int round = 0; round < 60; ++round) {
      std::vector<uint8_t> damaged = *base;
      for (int i = 0; i < 40; ++i) damaged[random() % damaged.size()] ^= uint8_t(1 << (random() % 8));
      mp3test::TDecoded decoded = DecodeAll(damaged);
      EXPECT_LE(decoded.samples.size(), 2 * damaged.size() * 1152);  // it ended
    }
  }
  EXPECT_TRUE(DecodeAll(std::vector<uint8_t>(5000, 0xFF)).samples.empty());
  EXPECT_TRUE(DecodeAll({}).samples.empty());
  DecodeAll(Corpus("l3-compl-cut.mp3"));
  DecodeAll(Corpus("l3-nonstandard-big-iscf.bit"));
}

}  // namespace
