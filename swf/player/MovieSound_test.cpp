// The movies' own sound: sound tags, the formats, the mixer and its timing, muted copies.
#include "MovieProbe.h"
#include "MovieSound.h"
#include "Mp3Decoder.h"
#include "Nellymoser.h"
#include "SwfPlayer.h"
#include "SwfTestBuilder_p.h"
#include "SwfTestRender_p.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// The format byte of DefineSound and the stream heads.
uint8_t Encoding(TSoundFormat format, int rateIndex, bool sixteenBit, bool stereo) {
  // The rate index must stay within 0..3: it is shifted in without a mask, and a larger one would
  // run into the four bits of the format. The cases below pair index 0 with 5512.5 Hz and index 3
  // with 44100 Hz. Index 2, 16 bits and one channel make the low half of the byte 2 << 2 | 2 = 10.
  return uint8_t(int(format) << 4 | rateIndex << 2 | (sixteenBit ? 2 : 0) | (stereo ? 1 : 0));
}

// sampleCount is per channel: the 8-bit stereo case passes 4 bytes of data and a count of 2. The
// data is written as given, so anything a format puts ahead of its sound, such as the seek samples
// of MP3, has to be in it already.
std::vector<uint8_t> DefineSound(uint16_t id, uint8_t encoding, uint32_t sampleCount, const std::vector<uint8_t>& data) {
  TBitWriter w;
  w.U16(id);
  w.U8(encoding);
  w.U32(sampleCount);
  w.Append(data);
  return Tag(14, w.bytes, true);
}

// A zero or an empty envelope means that the field is left out of the record, so an explicit in
// point of 0 cannot be written with this.
struct TTestSoundInfo {
  bool syncStop = false, noMultiple = false;
  uint32_t inPoint = 0, outPoint = 0;
  uint16_t loops = 0;
  std::vector<TSoundEnvelopePoint> envelope;
};

// The flag byte tells the reader which optional fields follow, so each flag and the write below it
// must test the same condition, and the order in point, out point, loops, envelope is fixed. With
// all four present and no sync flags the byte is 0x08 + 0x04 + 0x02 + 0x01 = 0x0F.
std::vector<uint8_t> SoundInfo(const TTestSoundInfo& info) {
  TBitWriter w;
  w.U8(uint8_t((info.syncStop ? 0x20 : 0) | (info.noMultiple ? 0x10 : 0) | (info.envelope.empty() ? 0 : 0x08) |
               (info.loops ? 0x04 : 0) | (info.outPoint ? 0x02 : 0) | (info.inPoint ? 0x01 : 0)));
  if (info.inPoint) w.U32(info.inPoint);
  if (info.outPoint) w.U32(info.outPoint);
  if (info.loops) w.U16(info.loops);
  if (!info.envelope.empty()) {
    // The count of points is a single byte, so an envelope here can have at most 255 of them.
    w.U8(uint8_t(info.envelope.size()));
    for (const auto& p : info.envelope) {
      w.U32(p.position44);
      w.U16(p.left);
      w.U16(p.right);
    }
  }
  return w.bytes;
}

// With the default info the record after the id is one zero flag byte: a plain start, once
// through, at full level.
std::vector<uint8_t> StartSound(uint16_t id, const TTestSoundInfo& info = {}) {
  TBitWriter w;
  w.U16(id);
  w.Append(SoundInfo(info));
  return Tag(15, w.bytes);
}

std::vector<uint8_t> StreamHead(uint8_t encoding, uint16_t samplesPerFrame) {
  // The same format byte goes in twice, for the playback and for the stream itself, and the
  // samples per frame follow low byte first. There is no latency field, which an MP3 stream has
  // after these; the MP3 test builds its own head for that reason.
  return Tag(45, {encoding, encoding, uint8_t(samplesPerFrame), uint8_t(samplesPerFrame >> 8)});
}

std::vector<uint8_t> StreamBlock(const std::vector<uint8_t>& data) { return Tag(19, data, true); }

std::vector<uint8_t> Raw16(const std::vector<int16_t>& samples) {
  TBitWriter w;
  // The cast keeps the two's complement bits, so -1 is written as 0xFFFF and reads back as -1.
  for (int16_t s : samples) w.U16(uint16_t(s));
  return w.bytes;
}

std::vector<int16_t> Repeated(int16_t value, size_t count) { return std::vector<int16_t>(count, value); }

// ADPCM bits: the code size, then per channel a first sample and step index, then the codes.
std::vector<uint8_t> Adpcm(int bits, const std::vector<std::pair<int16_t, int>>& heads, const std::vector<uint32_t>& codes) {
  // The code size is stored less 2 in two bits, so bits must be 2 to 5. The first sample of each
  // channel is itself a decoded sample: one head and three codes make 4 samples. In stereo the
  // codes alternate, left then right. Bits left over in the last byte can look like further codes,
  // which is why the cases give a sample count.
  TBitWriter w;
  w.UB(uint32_t(bits - 2), 2);
  for (auto [sample, index] : heads) {
    w.SB(sample, 16);
    w.UB(uint32_t(index), 6);
  }
  for (uint32_t code : codes) w.UB(code, bits);
  return w.bytes;
}

std::vector<uint8_t> ReadCorpusMp3(const std::string& name) {
  // The environment variable overrides the relative path, which holds only when the tests run from
  // the expected working directory. The callers check the size of the result before they use it.
  const char* shared = std::getenv("QUILLORA_SHARED");
  std::string text = ReadFileText(std::string(shared ? shared : "../../shared") + "/corpus/mp3/" + name);
  return std::vector<uint8_t>(text.begin(), text.end());
}

std::vector<int16_t> DecodeWithOurMp3Decoder(const std::vector<uint8_t>& bytes) {
  // Gives the decoder's full output, from its first sample on, as the reference for the movie
  // tests: they expect the same samples after skipping the seek samples or the latency. Channels
  // stay interleaved, and the callers index the result as mono.
  mp3::TMemoryInput input(bytes);
  mp3::TDecoder decoder(input);
  mp3::TPcmBlock block;
  std::vector<int16_t> samples;
  while (decoder.Decode(block)) samples.insert(samples.end(), block.samples, block.samples + block.count * block.channels);
  return samples;
}

std::vector<uint8_t> ReadTestData(const std::string& name) {
  std::string text = ReadFileText("testdata/" + name);
  return std::vector<uint8_t>(text.begin(), text.end());
}

// Nellymoser blocks ffmpeg encoded from a tone, then a sweep with noise (codes of every size, and
// coefficients without bits), and ffmpeg's decoding of them.
std::vector<uint8_t> NellymoserBlocks() { return ReadTestData("nellymoser-tone-sweep.nel"); }
std::vector<int16_t> NellymoserDecodedByFfmpeg() {
  std::vector<uint8_t> bytes = ReadTestData("nellymoser-tone-sweep.s16");
  std::vector<int16_t> samples;
  // Low byte first. The sum is built as an int and then narrowed, which turns values from 0x8000
  // up into negative samples. The loop condition passes over an odd byte at the end.
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) samples.push_back(int16_t(bytes[i] | bytes[i + 1] << 8));
  return samples;
}

TPcm DecodeDefined(const std::vector<uint8_t>& defineSound) {
  // Wraps the tag in a one-frame movie, so that the sound takes the whole way from tag reading to
  // decoding. The check on the next lines is an EXPECT, since an ASSERT cannot be used in a
  // function that returns a value; the empty TPcm then keeps begin() from being read on an empty
  // map.
  TSwfData data = ReadSwfBytes(Movie(Join({defineSound, ShowFrame(), End()})));
  TMovieSounds sounds = *DecodeMovie(data).sounds;
  EXPECT_EQ(sounds.definitions.size(), 1u);
  return sounds.definitions.empty() ? TPcm{} : DecodeSound(sounds.definitions.begin()->second);
}

std::vector<int16_t> Mixed(TSoundMixer& mixer, size_t frames) {
  // Mix adds to what the buffer holds, so it has to start at zero. The mixer moves on with each
  // call: a second call returns the sound that follows the first, not the same frames again.
  std::vector<int16_t> out(2 * frames, 0);
  mixer.Mix(out.data(), frames);
  return out;
}

std::shared_ptr<const TPcm> Constant(int16_t value, size_t frames, double rate = 44100) {
  auto pcm = std::make_shared<TPcm>();
  pcm->rate = rate;
  // One sample per frame, so frames is the length only while the sound is mono; the channel count
  // is left at the default of TPcm.
  pcm->samples = Repeated(value, frames);
  return pcm;
}

}  // namespace

TEST(SwfSound, FormatsDecodeToKnownSamples) {
  const std::vector<uint8_t> nelly = NellymoserBlocks();
  const std::vector<int16_t> nellyDecoded = NellymoserDecodedByFfmpeg();
  // These stop the test rather than let it go on, because nellyFirst1000 below takes 1000 samples
  // from the reference and would read past the end of an empty one. The 13 blocks of 256 samples
  // make the 3328 used in the cases.
  ASSERT_EQ(nelly.size(), 13 * kNellymoserBlockBytes) << "test data missing";
  ASSERT_EQ(nellyDecoded.size(), 13 * kNellymoserBlockSamples);
  std::vector<uint8_t> nellyWithPartBlock = nelly;
  // The 40 bytes added are less than one block of 64. Their case gives a sample count of 4000,
  // more than the 3328 that the whole blocks hold, so the count cannot hide a part block that was
  // decoded by mistake.
  nellyWithPartBlock.resize(nelly.size() + 40, 0xFF);
  const std::vector<int16_t> nellyFirst1000(nellyDecoded.begin(), nellyDecoded.begin() + 1000);
  struct TCase {
    const char* name;
    uint8_t encoding;
    std::vector<uint8_t> data;
    uint32_t sampleCount;
    double rate;
    int channels;
    std::vector<int16_t> samples;
    int tolerance = 0;  // Nellymoser: ours and ffmpeg's decoder work in floating point and may round apart
  };
  // The 8-bit samples are unsigned around 128 and scale by 256: 255 becomes (255 - 128) * 256 =
  // 32512, and 0 becomes -32768. Native order is expected to read as little-endian, so the bytes
  // 00 80 give -32768. Nellymoser cases with a fixed rate set the rate field to something else, to
  // show that it is ignored.
  const TCase cases[] = {
      {"16-bit little-endian", Encoding(TSoundFormat::RawLittleEndian, 3, true, false), {0x34, 0x12, 0xFF, 0xFF}, 2,
       44100, 1, {0x1234, -1}},
      {"16-bit native order", Encoding(TSoundFormat::RawNative, 2, true, false), {0x34, 0x12, 0x00, 0x80}, 2, 22050, 1,
       {0x1234, -32768}},
      {"8-bit unsigned stereo", Encoding(TSoundFormat::RawNative, 1, false, true), {128, 255, 0, 129}, 2, 11025, 2,
       {0, 32512, -32768, 256}},
      // 2 bits: +(7 + 3) from 1000, then -(9 + 4), then +(11 >> 1); the padding bits are no sample.
      {"ADPCM 2-bit", Encoding(TSoundFormat::Adpcm, 0, true, false), Adpcm(2, {{1000, 0}}, {0b01, 0b11, 0b00}), 4,
       5512.5, 1, {1000, 1010, 997, 1002}},
      // 4 bits, stereo: left +(7 + 3 + 1), right -(19 >> 3) at step index 10.
      {"ADPCM 4-bit stereo", Encoding(TSoundFormat::Adpcm, 3, true, true), Adpcm(4, {{0, 0}, {-100, 10}}, {0b0111, 0b1000}),
       2, 44100, 2, {0, -100, 11, -102}},
      // 3 bits at step 16 (index 8): both magnitude bits, 16 + 8, plus 16 >> 2.
      {"ADPCM 3-bit", Encoding(TSoundFormat::Adpcm, 3, true, false), Adpcm(3, {{0, 8}}, {0b011}), 2, 44100, 1, {0, 28}},
      // 5 bits at step 50 (index 20): only the lowest magnitude bit, 6, plus 50 >> 4 = 3, negative.
      {"ADPCM 5-bit", Encoding(TSoundFormat::Adpcm, 3, true, false), Adpcm(5, {{0, 20}}, {0b10001}), 2, 44100, 1, {0, -9}},
      {"Nellymoser at 16 kHz whatever the rate field says", Encoding(TSoundFormat::Nellymoser16k, 0, true, false), nelly,
       3328, 16000, 1, nellyDecoded, 1},
      {"Nellymoser at 8 kHz, mono though marked stereo", Encoding(TSoundFormat::Nellymoser8k, 3, true, true), nelly, 3328,
       8000, 1, nellyDecoded, 1},
      {"Nellymoser at the rate field's rate", Encoding(TSoundFormat::Nellymoser, 2, true, false), nelly, 3328, 22050, 1,
       nellyDecoded, 1},
      {"Nellymoser: a part block at the end is no sound", Encoding(TSoundFormat::Nellymoser, 1, true, false),
       nellyWithPartBlock, 4000, 11025, 1, nellyDecoded, 1},
      {"Nellymoser cut by the sample count", Encoding(TSoundFormat::Nellymoser, 3, true, false), nelly, 1000, 44100, 1,
       nellyFirst1000, 1},
      {"Nellymoser: less than a block", Encoding(TSoundFormat::Nellymoser, 3, true, false), {nelly.begin(), nelly.begin() + 63},
       256, 44100, 1, {}},
      {"Speex gives silence", Encoding(TSoundFormat::Speex, 2, true, false), {1, 2, 3, 4}, 256, 22050, 1, {}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TPcm pcm = DecodeDefined(DefineSound(1, c.encoding, c.sampleCount, c.data));
    EXPECT_DOUBLE_EQ(pcm.rate, c.rate);
    EXPECT_EQ(pcm.channels, c.channels);
    // The sizes must agree before the loop below indexes both vectors. A tolerance of 0 makes
    // ASSERT_NEAR an exact comparison.
    ASSERT_EQ(pcm.samples.size(), c.samples.size());
    for (size_t i = 0; i < c.samples.size(); ++i) ASSERT_NEAR(pcm.samples[i], c.samples[i], c.tolerance) << i;
  }
}

TEST(SwfSound, Mp3SoundsDecodeThroughOurDecoderWithoutTheirSeekSamples) {
  std::vector<uint8_t> stream = ReadCorpusMp3("l3-he_44khz.bit");
  ASSERT_FALSE(stream.empty()) << "corpus file missing";
  std::vector<int16_t> whole = DecodeWithOurMp3Decoder(stream);
  // The sound below skips 1000 samples and then takes 4000, so the reference must reach sample
  // 5000 for the comparison at the end to stay inside it.
  ASSERT_GT(whole.size(), 5000u);
  TBitWriter data;
  data.U16(1000);  // seek samples
  data.Append(stream);
  // The sample count does not include the seek samples: the result is samples 1000 to 4999 of the
  // plain decoding, 4000 in all.
  TPcm pcm = DecodeDefined(DefineSound(1, Encoding(TSoundFormat::Mp3, 3, true, false), 4000, data.bytes));
  EXPECT_DOUBLE_EQ(pcm.rate, 44100);
  ASSERT_EQ(pcm.samples.size(), 4000u);
  EXPECT_TRUE(std::equal(pcm.samples.begin(), pcm.samples.end(), whole.begin() + 1000));
}

TEST(SwfSound, MixerResamplesEachRateToStereo44k) {
  for (double rate : {5512.5, 11025.0, 22050.0}) {
    SCOPED_TRACE(rate);
    auto pcm = std::make_shared<TPcm>();
    pcm->rate = rate;
    pcm->samples = {0, 8000, 16000};
    TSoundMixer mixer;
    mixer.Start(1, pcm, {});
    // Output frames per source sample: 8, 4 and 2 for the three rates, all without a remainder.
    // Three source samples therefore last 3 * step frames, and mixing 4 * step runs one step past
    // the end.
    const int step = int(44100 / rate);
    std::vector<int16_t> out = Mixed(mixer, size_t(4 * step));
    // Covers the two intervals that have a source sample on both sides. At 11025 Hz the step is 4,
    // and frame 5 lies a quarter of the way from 8000 to 16000, so it is 8000 * 5 / 4 = 10000. The
    // mono source must come out equal on both sides.
    for (int i = 0; i < 2 * step; ++i) {
      int16_t expected = int16_t(8000 * i / step);  // a straight line between source samples
      EXPECT_EQ(out[size_t(2 * i)], expected) << i;
      EXPECT_EQ(out[size_t(2 * i + 1)], expected) << i;
    }
    EXPECT_EQ(out[size_t(2 * 3 * step)], 0) << "silent after the last sample";
    // A voice that has run out leaves the mixer by itself during Mix, without a stop.
    EXPECT_EQ(mixer.Voices(), 0u);
  }
}

TEST(SwfSound, SoundInfoLoopsPointsEnvelopeStopAndNoMultiple) {
  auto level = [](const std::vector<int16_t>& out, size_t frame, int channel) { return out[2 * frame + size_t(channel)]; };
  {
    TSoundMixer mixer;
    TSoundInfo loops;
    // The loop count is the total number of plays, not of repeats: 3 plays of 10 frames fill
    // frames 0 to 29, and frame 30 is silent.
    loops.loops = 3;
    mixer.Start(1, Constant(1000, 10), loops);
    std::vector<int16_t> out = Mixed(mixer, 40);
    EXPECT_EQ(level(out, 29, 0), 1000);
    EXPECT_EQ(level(out, 30, 0), 0);
  }
  {
    TSoundMixer mixer;
    TSoundInfo points;
    // The out point is exclusive. From 2 to 6 the samples 200, 300, 400 and 500 play, so frame 3
    // is the last to sound and frame 4 is silent.
    points.inPoint = 2;
    points.outPoint = 6;
    auto ramp = std::make_shared<TPcm>();
    ramp->samples = {0, 100, 200, 300, 400, 500, 600, 700};
    mixer.Start(1, ramp, points);
    std::vector<int16_t> out = Mixed(mixer, 6);
    EXPECT_EQ((std::vector<int16_t>{level(out, 0, 0), level(out, 3, 0), level(out, 4, 0)}),
              (std::vector<int16_t>{200, 500, 0}));
  }
  {
    TSoundMixer mixer;
    TSoundInfo fade;  // left fades in, right fades out over 10 samples
    // A level of 32768 is full volume, and levels run in a straight line between points: at frame
    // 5 both sides are at 16384, which gives 500. After the last point its levels hold, so frame
    // 15 still has the left full and the right silent.
    fade.envelope = {{0, 0, 32768}, {10, 32768, 0}};
    mixer.Start(1, Constant(1000, 20), fade);
    std::vector<int16_t> out = Mixed(mixer, 20);
    EXPECT_EQ(level(out, 0, 0), 0);
    EXPECT_EQ(level(out, 0, 1), 1000);
    EXPECT_EQ(level(out, 5, 0), 500);
    EXPECT_EQ(level(out, 5, 1), 500);
    EXPECT_EQ(level(out, 15, 0), 1000);
    EXPECT_EQ(level(out, 15, 1), 0);
  }
  {
    TSoundMixer mixer;
    TSoundInfo once;
    once.noMultiple = true;
    mixer.Start(1, Constant(1000, 10), {});
    mixer.Start(1, Constant(1000, 10), {});
    mixer.Start(1, Constant(1000, 10), once);
    mixer.Start(2, Constant(500, 10), {});
    EXPECT_EQ(level(Mixed(mixer, 1), 0, 0), 2500) << "two of sound 1, none more with no-multiple, and sound 2";
    TSoundInfo stop;
    stop.syncStop = true;
    // A stop needs no sound data, so null is passed. It ends both voices of sound 1 at once,
    // though they have 9 frames left to play, and the next Mix hears the 500 of sound 2 alone.
    mixer.Start(1, nullptr, stop);
    EXPECT_EQ(level(Mixed(mixer, 1), 0, 0), 500) << "stopping sound 1 leaves sound 2";
  }
  {
    TSoundMixer mixer;
    mixer.Start(1, Constant(30000, 4), {});
    mixer.Start(2, Constant(30000, 4), {});
    // 30000 + 30000 is 60000, beyond 16 bits; without the limit the sum would wrap round to a
    // negative sample.
    EXPECT_EQ(level(Mixed(mixer, 1), 0, 0), 32767) << "the sum clips";
  }
}

TEST(SwfSound, EventSoundsStartOnTheirFrames) {
  // 44100 / 12. MixMovie gives this many stereo pairs for each movie frame, so frame f of the
  // output begins at index 2 * f * 3675.
  const size_t frame = 3675;  // samples per frame at 12 fps
  std::vector<uint8_t> movie = Movie(Join({
      DefineSound(1, Encoding(TSoundFormat::RawLittleEndian, 3, true, false), 100, Raw16(Repeated(1000, 100))),
      ShowFrame(), StartSound(1), ShowFrame(), End()}));
  std::vector<int16_t> out = MixMovie(ReadSwfBytes(movie), 4);
  ASSERT_EQ(out.size(), 2 * 4 * frame);
  auto at = [&](size_t i) { return out[2 * i]; };
  EXPECT_EQ(at(frame - 1), 0);
  EXPECT_EQ(at(frame), 1000);
  EXPECT_EQ(at(frame + 99), 1000);
  EXPECT_EQ(at(frame + 100), 0);
  EXPECT_EQ(at(3 * frame - 1), 0);
  // The movie has two frames, so the four mixed are 1, 2, 1, 2, and the start tag of frame 2 is
  // met again on the fourth.
  EXPECT_EQ(at(3 * frame), 1000) << "the loop back to frame 1 and on to frame 2 starts it again";
}

TEST(SwfSound, SpritesStartTheirSoundsOnTheirOwnFrames) {
  const size_t frame = 3675;
  std::vector<uint8_t> movie = Movie(Join({
      DefineSound(1, Encoding(TSoundFormat::RawLittleEndian, 3, true, false), 10, Raw16(Repeated(700, 10))),
      DefineSprite(10, 2, Join({ShowFrame(), StartSound(1), ShowFrame(), End()})), PlaceObject2(Placed(1, 10)),
      ShowFrame(), End()}));
  std::vector<int16_t> out = MixMovie(ReadSwfBytes(movie), 4);
  // The main timeline has a single frame and the sprite has two. The sprite's instance goes on
  // through its own frames while the main one stays, so its second frame, with the sound, falls on
  // the output frames 1 and 3. The sound lasts 10 samples, so none of it is left at the next
  // check.
  for (size_t f = 0; f < 4; ++f) EXPECT_EQ(out[2 * f * frame], f % 2 ? 700 : 0) << "frame " << f;
}

TEST(SwfSound, StreamSoundKeepsItsFramesInStep) {
  // Each block holds exactly one frame of sound at 44.1 kHz, so the blocks meet on the frame
  // borders.
  const uint16_t frame = 3675;
  const uint8_t raw = Encoding(TSoundFormat::RawLittleEndian, 3, true, false);
  std::vector<uint8_t> movie = Movie(Join({StreamHead(raw, frame), StreamBlock(Raw16(Repeated(100, frame))), ShowFrame(),
                                           StreamBlock(Raw16(Repeated(200, frame))), ShowFrame(),
                                           StreamBlock(Raw16(Repeated(300, frame))), ShowFrame(), End()}));
  std::vector<int16_t> out = MixMovie(ReadSwfBytes(movie), 4);
  for (size_t f = 0; f < 4; ++f) {
    SCOPED_TRACE(f);
    int16_t expected = int16_t(100 * (f % 3 + 1));  // the fourth frame is the first again
    // Looks at the first sample on the left and the last on the right of each frame, so a stream
    // that is early or late by a single sample fails at a border. The fourth frame also checks the
    // loop, which has to take the stream back to its first block.
    EXPECT_EQ(out[2 * f * frame], expected);
    EXPECT_EQ(out[2 * (f * frame + frame - 1) + 1], expected);
  }
}

// The position the control keeps its frames to: seconds of the timeline, less what is not heard yet.
TEST(SwfSound, StreamPositionIsTheTimelinesTimeOfWhatIsHeard) {
  // The exact figure is 22050 / 12 = 1837.5, so the blocks fall behind the timeline by half a
  // source sample per frame. The position has to be reckoned from the block of the current frame;
  // dividing the samples played by the rate would drift.
  const uint16_t perFrame = 1837;  // 22.05 kHz at 12 fps, rounded down as authoring tools do
  const uint8_t raw = Encoding(TSoundFormat::RawLittleEndian, 2, true, false);
  std::vector<uint8_t> tags = StreamHead(raw, perFrame);
  for (int f = 0; f < 4; ++f) tags = Join({tags, StreamBlock(Raw16(Repeated(10, perFrame))), ShowFrame()});
  TSwfData data = ReadSwfBytes(Movie(Join({tags, End()})));
  TMovieSound sound(DecodeMovie(data).sounds);
  EXPECT_FALSE(sound.StreamSeconds(0)) << "nothing plays yet";
  // Enters frame 2 of the main timeline, counted from 0, as a jump, so the stream starts at the
  // third block, source sample 2 * 1837 = 3674, and not at its beginning.
  sound.Enter({0, 2, true, 1});
  std::vector<int16_t> out(2 * 44100);
  sound.Mix(out.data(), 1000);
  ASSERT_TRUE(sound.StreamSeconds(0));
  EXPECT_NEAR(*sound.StreamSeconds(0), 2 / 12.0 + 1000 / 44100.0, 1e-9);
  EXPECT_NEAR(*sound.StreamSeconds(400), 2 / 12.0 + 600 / 44100.0, 1e-9);
  EXPECT_NEAR(*sound.StreamSeconds(5000), 2 / 12.0, 1e-9) << "not before where it started";
  // So far 1000 output frames have used 500 source samples at 22.05 kHz, and these 3674 use 1837
  // more. The place is 3674 + 500 + 1837 = 6011, which is 500 past the start of block 3 at 5511.
  // The time is therefore 3 / 12 plus 500 / 22050.
  sound.Mix(out.data(), 2 * perFrame);  // on into frame 3: its block begins at 3 * 1837 source samples
  EXPECT_NEAR(*sound.StreamSeconds(0), 3 / 12.0 + 500 / 22050.0, 1e-9);
  sound.Mix(out.data(), 44100);
  EXPECT_FALSE(sound.StreamSeconds(0)) << "the stream has ended";
}

TEST(SwfSound, EachSpriteInstancePlaysItsOwnStreamWhileItIsShown) {
  const uint16_t frame = 3675;
  const uint8_t raw = Encoding(TSoundFormat::RawLittleEndian, 3, true, false);
  std::vector<uint8_t> sprite = Join({StreamHead(raw, frame), StreamBlock(Raw16(Repeated(100, frame))), ShowFrame(),
                                      StreamBlock(Raw16(Repeated(200, frame))), ShowFrame(), End()});
  // Both placements use the same sprite at different depths, one movie frame apart, and each
  // removal takes effect on the frame it stands in. By the third frame the first instance would
  // have looped back to its 100, so a stream that outlived its clip would give 300 there instead
  // of 200.
  std::vector<uint8_t> movie = Movie(Join({DefineSprite(10, 2, sprite), PlaceObject2(Placed(1, 10)), ShowFrame(),
                                           PlaceObject2(Placed(2, 10)), ShowFrame(), RemoveObject2(1), ShowFrame(),
                                           RemoveObject2(2), ShowFrame(), End()}));
  TSwfData data = ReadSwfBytes(movie);
  EXPECT_EQ(DecodeMovie(data).sounds->StreamOf(0), nullptr) << "the sprite's blocks are its own";
  std::vector<int16_t> out = MixMovie(data, 4);
  // The first instance on its second frame plus the second on its first, then the second alone.
  const int16_t expected[4] = {100, 300, 200, 0};
  for (size_t f = 0; f < 4; ++f) {
    SCOPED_TRACE(f);
    EXPECT_EQ(out[2 * f * frame], expected[f]);
    EXPECT_EQ(out[2 * (f * frame + frame - 1) + 1], expected[f]);
  }
}

TEST(SwfSound, CompressedStreamsPlayAsOneStream) {
  const uint16_t frame = 3675;
  {
    // MP3 blocks cut anywhere make one stream; its latency is dropped at the start.
    std::vector<uint8_t> mp3 = ReadCorpusMp3("l3-he_44khz.bit");
    ASSERT_GT(mp3.size(), 3000u) << "corpus file missing";
    std::vector<int16_t> whole = DecodeWithOurMp3Decoder(mp3);
    const int16_t latency = 576;
    TBitWriter head;
    // The head has a byte for the playback format, left at 0 here, and then the one for the
    // stream. The samples per frame and the latency follow.
    for (uint8_t b : {uint8_t(0), Encoding(TSoundFormat::Mp3, 3, true, false)}) head.U8(b);
    head.U16(frame);
    head.U16(uint16_t(latency));
    std::vector<uint8_t> tags = Tag(18, head.bytes);
    // Adding 1 after the division makes three pieces cover the whole file: the loop runs at 0, cut
    // and 2 * cut, and 3 * cut is past the end. The cuts take no notice of where MP3 frames begin,
    // so a block decoded by itself would lose sound at its edges.
    const size_t blocks = 3, cut = mp3.size() / blocks + 1;
    for (size_t at = 0; at < mp3.size(); at += cut) {
      TBitWriter block;
      // Each MP3 block starts with its sample count and its seek samples, which are not part of
      // the MP3 data and must not reach the decoder.
      block.U16(frame);
      block.U16(0);
      block.Append(std::vector<uint8_t>(mp3.begin() + std::ptrdiff_t(at), mp3.begin() + std::ptrdiff_t(std::min(at + cut, mp3.size()))));
      tags = Join({tags, StreamBlock(block.bytes), ShowFrame()});
    }
    std::vector<int16_t> out = MixMovie(ReadSwfBytes(Movie(Join({tags, End()}))), 2);
    ASSERT_GT(whole.size(), size_t(latency) + 2 * frame);
    for (size_t i = 0; i < 2 * frame; i += 97) {
      ASSERT_EQ(out[2 * i], whole[latency + i]) << i;
      ASSERT_EQ(out[2 * i + 1], whole[latency + i]) << i;
    }
  }
  {
    // Each ADPCM block starts afresh with its code size and first samples.
    const uint8_t adpcm = Encoding(TSoundFormat::Adpcm, 3, true, false);
    std::vector<uint8_t> movie = Movie(Join({StreamHead(adpcm, 2), StreamBlock(Adpcm(4, {{100, 0}}, {0})), ShowFrame(),
                                             StreamBlock(Adpcm(4, {{-200, 0}}, {0})), ShowFrame(), End()}));
    TSwfData data = ReadSwfBytes(movie);
    TMovieSounds sounds = *DecodeMovie(data).sounds;
    ASSERT_NE(sounds.StreamOf(0), nullptr);
    ASSERT_EQ(sounds.StreamOf(0)->blocks.size(), 2u);
    // One output frame is enough to reach the second block. Each block uses 2 + 16 + 6 + 4 = 28
    // bits, and the 4 left in its last byte read as one more code 0, so it gives three samples.
    // The second block thus begins at output frame 3, which is out[6].
    std::vector<int16_t> out = MixMovie(data, 1);
    // 4-bit code 0 adds 7 >> 3 = 0: the block holds its first sample twice (and a padding code).
    EXPECT_EQ((std::vector<int16_t>{out[0], out[2], out[6]}), (std::vector<int16_t>{100, 100, -200}));
  }
}

// Each stream block carries whole codec blocks and a few bytes more; the codec blocks of all of
// them are one stream, which sounds as the same blocks do as one event sound.
TEST(SwfSound, NellymoserStreamBlocksPlayAsOneStream) {
  const std::vector<uint8_t> blocks = NellymoserBlocks();
  ASSERT_EQ(blocks.size(), 13 * kNellymoserBlockBytes) << "test data missing";
  for (auto [encoding, rate] : {std::pair{Encoding(TSoundFormat::Nellymoser16k, 3, true, false), 16000.0},
                                std::pair{Encoding(TSoundFormat::Nellymoser, 2, true, false), 22050.0}}) {
    SCOPED_TRACE(rate);
    // About a frame's samples in the first block (at 12 fps): the stream still plays when the
    // second frame comes, and goes on with that frame's blocks.
    std::vector<uint8_t> stream = StreamHead(encoding, uint16_t(rate / 12));
    for (auto [first, count] : {std::pair{0, 7}, std::pair{7, 6}}) {
      std::vector<uint8_t> data(blocks.begin() + first * 64, blocks.begin() + (first + count) * 64);
      // Ten bytes are too few for a codec block, so they have to be dropped in each stream block.
      // Joined on to the next block's data they would shift all the codec blocks after them.
      data.insert(data.end(), 10, uint8_t(0x5A));
      stream = Join({stream, StreamBlock(data), ShowFrame()});
    }
    // The two empty frames make the movie four frames long, so it does not loop within the four
    // that are mixed and the stream is not started again. The event version has the same length.
    std::vector<int16_t> streamed = MixMovie(ReadSwfBytes(Movie(Join({stream, ShowFrame(), ShowFrame(), End()}))), 4);
    std::vector<int16_t> event = MixMovie(
        ReadSwfBytes(Movie(Join({DefineSound(1, encoding, 13 * 256, blocks), StartSound(1), ShowFrame(), ShowFrame(),
                                 ShowFrame(), ShowFrame(), End()}))),
        4);
    ASSERT_EQ(streamed.size(), 2u * 4 * 3675);
    EXPECT_EQ(streamed, event);
    // Heard to the end of its 3328 samples, and no further.
    const size_t end = size_t(3328 * 44100 / rate);
    auto loudest = [&](size_t from, size_t to) {
      int level = 0;
      for (size_t i = 2 * from; i < 2 * to; ++i) level = std::max(level, std::abs(int(streamed[i])));
      return level;
    };
    EXPECT_GT(loudest(0, end / 2), 10000) << "the tone";
    EXPECT_GT(loudest(end - 300, end), 1000) << "the sweep";
    EXPECT_EQ(loudest(end + 2, streamed.size() / 2), 0);
  }
}

TEST(SwfSound, MutedCopiesAreSilentAndTheOriginalSounds) {
  const uint8_t raw = Encoding(TSoundFormat::RawLittleEndian, 3, true, false);
  TTestSoundInfo rich;  // every optional field, which muting leaves behind its patched flags
  rich.inPoint = 1;
  rich.outPoint = 3000;
  rich.loops = 2;
  rich.envelope = {{0, 32768, 32768}};
  // The tag of a button's sounds: the id of the button, then for each of its four state changes a
  // sound id and a sound info record.
  TBitWriter buttonSounds;
  buttonSounds.U16(5);
  for (int i = 0; i < 4; ++i) {
    buttonSounds.U16(1);
    buttonSounds.Append(SoundInfo({}));
  }
  std::vector<uint8_t> movie = Movie(Join({
      DefineSound(1, raw, 4000, Raw16(Repeated(1000, 4000))), Tag(17, buttonSounds.bytes),
      StreamHead(raw, 3675), StartSound(1, rich), StreamBlock(Raw16(Repeated(500, 3675))), ShowFrame(),
      StartSound(1), StreamBlock(Raw16(Repeated(500, 3675))), ShowFrame(), End()}));
  std::string file = FreshTestFolder("muted_movie") + "/Café €.swf";
  WriteFileText(file, std::string(movie.begin(), movie.end()));
  auto loudest = [](const std::vector<int16_t>& out) {
    int most = 0;
    for (int16_t s : out) most = std::max(most, std::abs(int(s)));
    return most;
  };
  TMovieSounds original = *DecodeMovie(ReadSwfFile(file)).sounds;
  EXPECT_FALSE(original.Silent());
  EXPECT_EQ(original.buttonSounds.size(), 1u);
  // The start with the rich info still plays when frame 2 starts the sound once more, so the peak
  // can be above 1000 + 500; hence a lower bound and not an equal.
  EXPECT_GE(loudest(MixMovie(ReadSwfFile(file), 3)), 1500) << "event and stream sound together";

  // Changes the file in place, so all checks of the original have to come before it.
  MuteMovie(file);
  TMovieSounds muted = *DecodeMovie(ReadSwfFile(file)).sounds;
  EXPECT_TRUE(muted.Silent());
  EXPECT_TRUE(muted.buttonSounds.empty());
  EXPECT_EQ(loudest(MixMovie(ReadSwfFile(file), 3)), 0);
}

namespace {

// Script pieces for the Sound class: a new sound object in a variable, and a method call on one.
std::vector<uint8_t> NewSound(const std::string& variable) {
  // The variable's name is pushed first and stays at the bottom of the stack while 0x40 takes the
  // class name and the argument count and leaves the new object. 0x1D then stores the object under
  // that name.
  return Join({Push({Str(variable), Num(0), Str("Sound")}), Op(0x40), Op(0x1D)});
}
std::vector<uint8_t> CallOn(const std::string& object, const std::string& method, std::vector<std::vector<uint8_t>> args = {},
                            bool keepResult = false) {
  std::vector<uint8_t> code;
  // Arguments go on in reverse, so that the first one is on top when the call takes them.
  for (auto arg = args.rbegin(); arg != args.rend(); ++arg) code = Join({code, Push({*arg})});
  code = Join({code, Push({Num(double(args.size())), Str(object)}), Op(0x1C), Push({Str(method)}), Op(0x52)});
  // Without the closing 0x17 each call would leave its result on the stack. keepResult is for
  // callers that use the result next, as TraceCall does.
  return keepResult ? code : Join({code, Op(0x17)});
}
std::vector<uint8_t> TraceCall(const std::string& object, const std::string& method) {
  return Join({CallOn(object, method, {}, true), Op(0x26)});
}

// The body of ExportAssets and SymbolClass: one id and its name.
std::vector<uint8_t> NamesOf(uint16_t id, const std::string& name) {
  TBitWriter names;
  names.U16(1);
  names.U16(id);
  for (char c : name) names.U8(uint8_t(c));
  names.U8(0);
  return names.bytes;
}

std::vector<uint8_t> ExportAssets(uint16_t id, const std::string& name) { return Tag(56, NamesOf(id, name)); }

// Sound 1, exported as "Tone": 100 samples of 44.1 kHz mono rising by 10, then the script.
std::vector<uint8_t> ToneMovie(const std::vector<uint8_t>& script, size_t samples = 100) {
  std::vector<int16_t> ramp(samples);
  // Sample i is 10 * (i % 100 + 1): 10 at the start, 1000 at sample 99, then from 10 again in a
  // longer tone. The level alone thus tells which sample is playing.
  for (size_t i = 0; i < samples; ++i) ramp[i] = int16_t(10 * (i % 100 + 1));
  return Movie(Join({DefineSound(1, Encoding(TSoundFormat::RawLittleEndian, 3, true, false), uint32_t(samples), Raw16(ramp)),
                     ExportAssets(1, "Tone"), DoAction(script), ShowFrame(), End()}));
}

}  // namespace

TEST(SwfSound, ScriptsStartStopAndTurnExportedSounds) {
  struct TCase {
    const char* what;
    std::vector<uint8_t> script;
    std::vector<std::pair<size_t, std::pair<int16_t, int16_t>>> expected;  // sample: left, right
  };
  // The name differs in case from the exported "Tone" and must still be found.
  const std::vector<uint8_t> newTone = Join({NewSound("s"), CallOn("s", "attachSound", {Str("tONE")})});
  // The offset of 0.001 s is 44.1 samples, so play starts at sample 44 with 450, halved to 225.
  // The 56 samples from there end at 1000, halved to 500, and the second time starts at the offset
  // again and not at sample 0. A pan lowers the far side alone: at 50 the left falls to half and
  // the right stays full.
  const TCase cases[] = {
      {"start", Join({newTone, CallOn("s", "start")}), {{0, {10, 10}}, {99, {1000, 1000}}, {100, {0, 0}}}},
      {"twice from an offset, at half volume",
       Join({newTone, CallOn("s", "setVolume", {Num(50)}), CallOn("s", "start", {Num(0.001), Num(2)})}),
       {{0, {225, 225}}, {55, {500, 500}}, {56, {225, 225}}, {112, {0, 0}}}},
      {"panned left", Join({newTone, CallOn("s", "setPan", {Num(-100)}), CallOn("s", "start")}), {{9, {100, 0}}}},
      {"panned half right", Join({newTone, CallOn("s", "setPan", {Num(50)}), CallOn("s", "start")}), {{9, {50, 100}}}},
      {"objects of no clip share one volume",
       Join({newTone, NewSound("all"), CallOn("all", "setVolume", {Num(0)}), CallOn("s", "start")}), {{9, {0, 0}}}},
      {"stop", Join({newTone, CallOn("s", "start"), CallOn("s", "stop")}), {{9, {0, 0}}}},
      {"stop by name", Join({newTone, CallOn("s", "start"), CallOn("s", "stop", {Str("Tone")})}), {{9, {0, 0}}}},
      {"stop of another name", Join({newTone, CallOn("s", "start"), CallOn("s", "stop", {Str("Other")})}), {{9, {100, 100}}}},
      {"stopAllSounds", Join({newTone, CallOn("s", "start"), Op(0x09)}), {{9, {0, 0}}}},
      {"nothing attached", Join({NewSound("s"), CallOn("s", "attachSound", {Str("Other")}), CallOn("s", "start")}), {{9, {0, 0}}}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<int16_t> out = MixMovie(ReadSwfBytes(ToneMovie(c.script)), 1);
    for (const auto& [at, levels] : c.expected) {
      EXPECT_EQ(out[2 * at], levels.first) << "left at " << at;
      EXPECT_EQ(out[2 * at + 1], levels.second) << "right at " << at;
    }
  }
}

TEST(SwfSound, ScriptsReadBackVolumePanDurationAndHearTheEnd) {
  // s.onSoundComplete = function () { trace("done"); }
  TBitWriter function;
  function.U8(0);  // no name
  function.U16(0);  // no parameters
  std::vector<uint8_t> body = Join({Push({Str("done")}), Op(0x26)});
  // The function action holds the length of its body, and the body's code follows directly after
  // the action, outside its own data. A wrong length would make the player run part of the body as
  // the script.
  function.U16(uint16_t(body.size()));
  std::vector<uint8_t> onComplete = Join({Push({Str("s")}), Op(0x1C), Push({Str("onSoundComplete")}), Long(0x9B, function.bytes), body, Op(0x4F)});
  std::vector<uint8_t> script = Join({NewSound("s"), CallOn("s", "attachSound", {Str("Tone")}), CallOn("s", "setVolume", {Num(30)}),
                                      CallOn("s", "setPan", {Num(-20)}), TraceCall("s", "getVolume"), TraceCall("s", "getPan"),
                                      TraceCall("s", "getDuration"), NewSound("u"), TraceCall("u", "getVolume"), onComplete,
                                      CallOn("s", "start")});
  std::string out;
  TSwfPlayer player(MovieOf(ToneMovie(script, 4410)), [&](const std::string& line) { out += line + "\n"; });
  // The traces are there before the first Tick, as the constructor already runs the script of
  // frame 1. The duration of 100 ms is 4410 samples at 44.1 kHz.
  EXPECT_EQ(out, "30\n-20\n100\n30\n") << "objects of no clip share one volume";
  player.Tick();  // 83 ms: the 100 ms sound still plays
  EXPECT_EQ(out.find("done"), std::string::npos);
  // Nothing is mixed in this test: the end of the sound is reached by the player's own time, 167
  // ms after two ticks.
  player.Tick();
  EXPECT_NE(out.find("done"), std::string::npos);
}

namespace {

TTestPlace Named(uint16_t depth, int32_t characterId, const std::string& name) {
  TTestPlace p = Placed(depth, characterId);
  p.name = name;
  return p;
}

// variable = new Sound(target), the target given as text.
std::vector<uint8_t> NewSoundOf(const std::string& variable, const std::string& target) {
  // Differs from NewSound in its one argument, which lies below the argument count on the stack.
  return Join({Push({Str(variable), Str(target), Num(1), Str("Sound")}), Op(0x40), Op(0x1D)});
}

}  // namespace

// "outer" holds "inner", whose frame starts a sound of 1000; "other" beside them is empty.
TEST(SwfSound, AClipsSoundObjectsTurnItsOwnAndItsChildrensSounds) {
  struct TCase {
    const char* what;
    std::vector<uint8_t> script;
    std::pair<int16_t, int16_t> expected;  // left, right
  };
  auto volume = [](const std::string& target, double percent) {
    return Join({NewSoundOf("s", target), CallOn("s", "setVolume", {Num(percent)})});
  };
  // Volumes multiply down the chain of owners: 1000 * 0.5 * 0.5 = 250 for parent and child, 1000 *
  // 0.5 * 0.2 = 100 for the parent and the volume of all sounds. A pan of -60 leaves the right
  // side 40 percent, 400. A target that does not exist must not fall back to turning all sounds.
  const TCase cases[] = {
      {"nothing turned", {}, {1000, 1000}},
      {"its own", volume("outer.inner", 50), {500, 500}},
      {"its parent's", volume("outer", 50), {500, 500}},
      {"both, one on the other", Join({volume("outer", 50), volume("outer.inner", 50)}), {250, 250}},
      {"every sound's and its parent's", Join({volume("outer", 50), NewSound("g"), CallOn("g", "setVolume", {Num(20)})}), {100, 100}},
      {"another clip's", volume("other", 0), {1000, 1000}},
      {"a clip that is not there", volume("nowhere", 0), {1000, 1000}},
      {"its parent's pan", Join({NewSoundOf("s", "outer"), CallOn("s", "setPan", {Num(-60)})}), {1000, 400}},
      {"stopped by its own", Join({NewSoundOf("s", "outer.inner"), CallOn("s", "stop")}), {0, 0}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Sprite 11 is defined ahead of sprite 10, which places it. The script comes after the
    // placements of its own frame, so the clips it names are there.
    std::vector<uint8_t> movie = Movie(Join({
        DefineSound(1, Encoding(TSoundFormat::RawLittleEndian, 3, true, false), 100, Raw16(Repeated(1000, 100))),
        DefineSprite(11, 1, Join({StartSound(1), ShowFrame(), End()})),
        DefineSprite(10, 1, Join({PlaceObject2(Named(1, 11, "inner")), ShowFrame(), End()})),
        DefineSprite(12, 1, Join({ShowFrame(), End()})),
        PlaceObject2(Named(1, 10, "outer")), PlaceObject2(Named(2, 12, "other")), DoAction(c.script), ShowFrame(), End()}));
    std::vector<int16_t> out = MixMovie(ReadSwfBytes(movie), 1);
    EXPECT_EQ(out[20], c.expected.first);
    EXPECT_EQ(out[21], c.expected.second);
  }
}

// setTransform sends each channel to each speaker by its shares; getTransform reads them back.
TEST(SwfSound, TransformsShareTheChannelsBetweenTheSpeakers) {
  // t = {ll: 0, lr: 50, rl: 0}; s.setTransform(t); trace each share of s.getTransform()
  std::vector<uint8_t> shares = Join({Push({Str("t"), Str("ll"), Num(0), Str("lr"), Num(50), Str("rl"), Num(0), Num(3)}), Op(0x43), Op(0x1D)});
  std::vector<uint8_t> readBack;
  for (const char* share : {"ll", "lr", "rl", "rr"})
    readBack = Join({readBack, CallOn("s", "getTransform", {}, true), Push({Str(share)}), Op(0x4E), Op(0x26)});
  // The call is spelled out because CallOn pushes its arguments as literals, while t has to be
  // fetched as a variable before the count and the object go on the stack.
  std::vector<uint8_t> script = Join({NewSound("s"), CallOn("s", "attachSound", {Str("Tone")}), shares,
                                      Push({Str("t")}), Op(0x1C), Push({Num(1), Str("s")}), Op(0x1C), Push({Str("setTransform")}), Op(0x52), Op(0x17),
                                      readBack, TraceCall("s", "getPan"), CallOn("s", "start")});
  std::string traced;
  TSwfPlayer player(MovieOf(ToneMovie(script)), [&](const std::string& line) { traced += line + "\n"; });
  EXPECT_EQ(traced, "0\n50\n0\n100\n100\n") << "rr kept; the left turned fully down reads as pan 100";
  std::vector<int16_t> out = MixMovie(ReadSwfBytes(ToneMovie(script)), 1);
  EXPECT_EQ(out[2 * 9], 0) << "the left speaker hears nothing";
  // In these names the channel comes first and the speaker second. Sample 9 of the tone is 100 on
  // both channels, so the right speaker gets 100 percent of it by rr and 50 percent by lr.
  EXPECT_EQ(out[2 * 9 + 1], 150) << "the right one all of the right channel and half of the left";
}

// position follows the script clock through an offset, loops and a stop: started on frame 1 (0 ms),
// traced on frames 3 and 4 (83 and 167 ms at 12 fps), of a tone of 100 ms.
TEST(SwfSound, PositionFollowsTheSoundsPlay) {
  struct TCase {
    const char* what;
    std::vector<uint8_t> onFrame1, onFrame3;
    const char* expected;
  };
  // From 50 ms each pass lasts 50 ms: after 83 ms the second pass is 33 ms in, at 83, and after
  // 150 ms all three are over, which reads as the full 100. A stop freezes the position, and a new
  // start sets it back to 0.
  const TCase cases[] = {
      {"not started", {}, {}, "0\n0\n"},
      {"played, then at its end", CallOn("s", "start"), {}, "83\n100\n"},
      {"from 50 ms, three times", CallOn("s", "start", {Num(0.05), Num(3)}), {}, "83\n100\n"},  // 50 + 33 of the second time
      {"stopped where it was", CallOn("s", "start"), CallOn("s", "stop"), "83\n83\n"},
      {"started again", CallOn("s", "start"), CallOn("s", "start"), "0\n83\n"},
  };
  std::vector<uint8_t> trace = Join({Push({Str("s")}), Op(0x1C), Push({Str("position")}), Op(0x4E), Op(0x26)});
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> movie = Movie(Join({
        DefineSound(1, Encoding(TSoundFormat::RawLittleEndian, 3, true, false), 4410, Raw16(Repeated(5, 4410))),
        ExportAssets(1, "Tone"), DoAction(Join({NewSound("s"), CallOn("s", "attachSound", {Str("Tone")}), c.onFrame1})),
        ShowFrame(), ShowFrame(), DoAction(Join({c.onFrame3, trace})), ShowFrame(), DoAction(trace), ShowFrame(), End()}));
    std::string traced;
    TSwfPlayer player(MovieOf(movie), [&](const std::string& line) { traced += line + "\n"; });
    // Frame 1 has run in the constructor, so three ticks reach frames 2, 3 and 4 and stop before
    // the movie loops, which would trace further lines.
    for (int tick = 0; tick < 3; ++tick) player.Tick();
    EXPECT_EQ(traced, c.expected);
  }
}

// StartSound2 names its sound by a class name, given by SymbolClass or ExportAssets, also later.
TEST(SwfSound, SoundsStartedByClassName) {
  TBitWriter start;
  for (char c : std::string("Chime")) start.U8(uint8_t(c));
  start.U8(0);
  start.Append(SoundInfo({}));
  // This tag stands before the one that gives the name, so the name can be resolved only once the
  // later tags have been read.
  const std::vector<uint8_t> startChime = Tag(89, start.bytes);
  struct TCase {
    const char* what;
    std::vector<uint8_t> names;
    int16_t expected;
  };
  // Either naming tag serves. A name that matches no sound gives silence, and here, unlike in
  // attachSound, a difference in case is enough for that.
  const TCase cases[] = {
      {"by its class", Tag(76, NamesOf(1, "Chime")), 1000},
      {"by its export name", Tag(56, NamesOf(1, "Chime")), 1000},
      {"by a name no sound has", Tag(76, NamesOf(1, "Bell")), 0},
      {"names are case-sensitive", Tag(76, NamesOf(1, "chime")), 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> movie = Movie(Join({DefineSound(1, Encoding(TSoundFormat::RawLittleEndian, 3, true, false), 100, Raw16(Repeated(1000, 100))),
                                             startChime, c.names, ShowFrame(), End()}));
    EXPECT_EQ(MixMovie(ReadSwfBytes(movie), 1)[0], c.expected);
  }
}
