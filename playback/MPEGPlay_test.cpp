// TMPEGPlayer with the real mpegdll.dll under Wine: loading, the state checks in their order,
// the error texts and codes, first play versus replay, the timer events and the output.
#include "MPEGPlay.h"
#include "Mp3TestData.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>

namespace {

// Wine shows the Unix root as drive Z:, so "/tmp/a" becomes "Z:\tmp\a". A relative path only gets
// its slashes turned.
std::string DosPath(std::string path) {
  if (!path.empty() && path[0] == '/') path = "Z:" + path;
  for (char& c : path)
    if (c == '/') c = '\\';
  return path;
}

const std::string kDllFolder = DosPath(MPEGDLL_DIR);

// Runs the thread's messages (the player's timer) until the condition holds, at most 60 s.
bool PumpUntil(const std::function<bool()>& condition) {
  // A steady clock, so a change of the system time can't cut the wait short or stretch it.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    // Wakes on a message or after 5 ms, so the condition is checked again even when no message
    // comes.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
  }
  return true;
}

// Checks text and code together. A call that doesn't throw fails the test but lets it go on; an
// exception of another type passes through.
void ExpectError(const std::function<void()>& call, const std::string& text, int code, const char* what) {
  try {
    call();
    ADD_FAILURE() << what << ": no TMPEGError";
  } catch (const TMPEGError& e) {
    EXPECT_EQ(e.what(), text) << what;
    EXPECT_EQ(e.ErrorCode, code) << what;
  }
}

TEST(MPEGPlay, LibraryFileFromPathToDLL) {
  const std::pair<const char*, const char*> cases[] = {
      {"C:\\Audio", "C:\\Audio\\mpegdll.dll"},
      {"C:\\Audio\\", "C:\\Audio\\mpegdll.dll"},
      {"C:", "C:mpegdll.dll"},
      {"", "mpegdll.dll"},
  };
  for (auto [path, file] : cases) EXPECT_EQ(MPEGLibraryFileName(path), file) << path;
}

// LoadDLL is left out on purpose, so the library check is what each call meets first.
TEST(MPEGPlay, EveryOperationNeedsTheLibrary) {
  TMPEGPlayer player;
  player.SetStreamName(mp3test::CorpusPath("l3-si.bit"));
  const std::pair<const char*, std::function<void()>> calls[] = {
      {"Open", [&] { player.Open(); }},       {"Play", [&] { player.Play(); }},
      {"Pause", [&] { player.Pause(true); }}, {"Restart", [&] { player.Restart(); }},
      {"Close", [&] { player.Close(); }},     {"GetPlayerMode", [&] { player.GetPlayerMode(); }},
      {"GetCurrentPos", [&] { player.GetCurrentPos(); }}, {"GetLength", [&] { player.GetLength(); }},
  };
  for (const auto& [name, call] : calls) ExpectError(call, "MPEG library not loaded", 0, name);
  // Stop checks the state before the library.
  ExpectError([&] { player.Stop(); }, "Incorrect mode", 2, "Stop");
}

// Three ways to fail: no file, a file without the exports, and a good file in a folder that isn't
// searched.
TEST(MPEGPlay, LoadFailures) {
  TMPEGPlayer missing;
  missing.PathToDLL = FreshTestFolder("mpegplay_no_library");
  ExpectError([&] { missing.LoadDLL(); }, "Can't load MPEG library", 0, "missing library");

  // A library of that name without the exports.
  std::string impostor = FreshTestFolder("mpegplay_impostor");
  char system[MAX_PATH];
  GetSystemDirectoryA(system, MAX_PATH);
  // A real system library, so loading succeeds and the failure comes from Bind.
  ASSERT_TRUE(CopyFileA((std::string(system) + "\\version.dll").c_str(), (impostor + "\\mpegdll.dll").c_str(), FALSE));
  TMPEGPlayer wrong;
  wrong.PathToDLL = impostor;
  ExpectError([&] { wrong.LoadDLL(); }, "MPEG library not loaded", 0, "no exports");
  // The failed load has to leave the player unloaded, not half bound.
  ExpectError([&] { wrong.GetLength(); }, "MPEG library not loaded", 0, "after failed load");

  // The bare name is not looked for in the current folder.
  std::string planted = FreshTestFolder("mpegplay_planted");
  // The copy is the working library: if the current folder were searched, LoadDLL would succeed
  // and the test would fail. The assertion stands before the folder change, so a failed copy can't
  // leave the process in that folder.
  ASSERT_TRUE(CopyFileA((kDllFolder + "\\mpegdll.dll").c_str(), (planted + "\\mpegdll.dll").c_str(), FALSE));
  char previous[MAX_PATH];
  GetCurrentDirectoryA(MAX_PATH, previous);
  SetCurrentDirectoryA(planted.c_str());
  TMPEGPlayer bare;
  ExpectError([&] { bare.LoadDLL(); }, "Can't load MPEG library", 0, "bare name from the current folder");
  // The current folder belongs to the whole process, so later tests need it back.
  SetCurrentDirectoryA(previous);
}

// The library stays loaded after a player is gone, and players in one process share it along with
// its one stream. Each test therefore has to leave it closed.
class MPEGPlayLoaded : public ::testing::Test {
protected:
  void SetUp() override {
    player.PathToDLL = kDllFolder;
    player.LoadDLL();
  }
  void TearDown() override {
    // Many tests end with nothing playing or already closed, and an error from that is of no
    // interest here.
    try {
      player.Close();
    } catch (const TMPEGError&) {
    }
  }
  TMPEGPlayer player;
};

// Goes through the checks in the order a caller meets them. The failed Open leaves the player
// closed, which the last three errors rely on.
TEST_F(MPEGPlayLoaded, StateErrors) {
  ExpectError([&] { player.Open(); }, "Can't play non-specified stream", 254, "empty StreamName");
  player.SetStreamName(mp3test::TempName("quillora-missing.mp3"));
  ExpectError([&] { player.Open(); }, "Input stream error", 3, "missing file");
  ExpectError([&] { player.Stop(); }, "Incorrect mode", 2, "Stop when not playing");
  ExpectError([&] { player.Pause(true); }, "Incorrect mode", 2, "Pause when not playing");
  player.Pause(false);  // resuming what does not play is no error
  ExpectError([&] { player.Restart(); }, "Incorrect mode", 2, "Restart when not open");
}

TEST_F(MPEGPlayLoaded, Properties) {
  // Set by hand, since a frequency of 100 alone would not switch it on.
  player.UseTimer = true;
  player.SetTimerFreq(100);
  EXPECT_TRUE(player.UseTimer);
  player.SetTimerFreq(0);
  EXPECT_FALSE(player.UseTimer);
  player.SetOutputDevice(TOutputDevice::pcmfile);  // no OutFilename yet
  EXPECT_EQ(player.OutputDevice(), TOutputDevice::wavemapper);
  player.OutFilename = "out.pcm";
  player.SetOutputDevice(TOutputDevice::pcmfile);
  EXPECT_EQ(player.OutputDevice(), TOutputDevice::pcmfile);
  for (TPlayPriority p : {TPlayPriority::Idle, TPlayPriority::Lowest, TPlayPriority::BelowNormal, TPlayPriority::Normal,
                          TPlayPriority::AboveNormal, TPlayPriority::Highest, TPlayPriority::TimeCritical}) {
    // A round trip through the priority table, with the library accepting each value.
    player.SetPlayerPriority(p);
    EXPECT_EQ(player.PlayerPriority(), p);
  }
}

// Play on a closed player opens and plays; the timer reports positions and the end; a second
// Play replays through Restart. The PCM file holds the decoder's output both times.
TEST_F(MPEGPlayLoaded, PlayToEndAndReplay) {
  const std::string mp3 = mp3test::CorpusPath("l3-si.bit");
  const std::string pcm = mp3test::TempName("quillora-mpegplay.pcm");
  // Decoded directly, without the player, as the reference for length, size and content.
  mp3test::TDecoded expected = mp3test::DecodeAll(mp3test::ReadFileBytes(mp3));
  player.OutFilename = pcm;
  player.SetOutputDevice(TOutputDevice::pcmfile);
  player.UseTimer = true;
  // The library is already loaded, so this call is what gives the timer its interval; UseTimer has
  // to be true before it.
  player.SetTimerFreq(10);
  player.SetStreamName(mp3);
  int ends = 0, updates = 0, lastLen = -1;
  player.OnPlayEnd = [&](TMPEGPlayer&) { ++ends; };
  player.OnPosUpdate = [&](int, int len) {
    ++updates;
    lastLen = len;
  };
  player.Play();
  // Open inside Play sets the count to 1 and the first play makes it 2.
  EXPECT_EQ(player.PlayedXTimes(), 2);
  // OnPlayEnd comes from the timer, so without pumping messages it would not fire.
  ASSERT_TRUE(PumpUntil([&] { return ends == 1; }));
  EXPECT_GT(updates, 0);
  EXPECT_EQ(lastLen, player.GetLength());
  // Samples to milliseconds, rounded down: 44100 samples per channel give 1000, 44144 give 1000 as
  // well.
  EXPECT_EQ(player.GetLength(), int(expected.SamplesPerChannel() * 1000 / 44100));
  // Two bytes per sample, all channels counted.
  EXPECT_EQ(mp3test::ReadFileBytes(pcm).size(), expected.samples.size() * 2);

  player.Play();
  EXPECT_EQ(player.PlayedXTimes(), 3);
  ASSERT_TRUE(PumpUntil([&] { return ends == 2; }));
  std::vector<uint8_t> bytes = mp3test::ReadFileBytes(pcm);
  // The same size as before shows that the replay wrote the file anew instead of appending to it.
  ASSERT_EQ(bytes.size(), expected.samples.size() * 2);
  EXPECT_EQ(std::memcmp(bytes.data(), expected.samples.data(), bytes.size()), 0);
  DeleteFileA(pcm.c_str());
}

// Through the wave mapper: Pause holds, Play resumes, Stop leaves the stream open.
TEST_F(MPEGPlayLoaded, PauseResumeStopOnWaveOut) {
  // UseTimer stays off here, so the state changes come from the calls alone.
  player.SetStreamName(mp3test::CorpusPath("l3-he_44khz.bit"));
  player.Open();
  EXPECT_EQ(player.PlayedXTimes(), 1);
  player.Play();
  player.Pause(true);
  // The modes seen in this test are 1 stopped, 2 paused and 3 playing.
  EXPECT_EQ(player.GetPlayerMode(), 2);
  player.Play();  // resumes
  EXPECT_EQ(player.GetPlayerMode(), 3);
  player.Stop();
  EXPECT_EQ(player.GetPlayerMode(), 1);
  // The first Stop cleared the playing flag, and Stop refuses without it.
  ExpectError([&] { player.Stop(); }, "Incorrect mode", 2, "second Stop");
  player.Play();  // after a stop: replayed from the start
  // Resuming did not count: the first play made it 2, this replay 3.
  EXPECT_EQ(player.PlayedXTimes(), 3);
  EXPECT_EQ(player.GetPlayerMode(), 3);
  player.Stop();
}

// The library keeps the end flag's address while it plays; a player freed mid-play stops it.
TEST_F(MPEGPlayLoaded, FreedWhilePlayingStopsTheStream) {
  {
    // A second player on the library that the fixture's player has loaded too.
    TMPEGPlayer doomed;
    doomed.PathToDLL = kDllFolder;
    doomed.LoadDLL();
    doomed.SetStreamName(mp3test::CorpusPath("l3-he_44khz.bit"));
    doomed.Play();
    EXPECT_EQ(doomed.GetPlayerMode(), 3);
  }
  // Asked through the other player, since doomed is gone. Mode 1 shows that the destructor stopped
  // the stream; TearDown then closes it.
  EXPECT_EQ(player.GetPlayerMode(), 1);
}

// Plays the part of a stream source in memory. No seek or size handler is set, so the library gets
// -1 from both and has to find the length by other means.
TEST_F(MPEGPlayLoaded, StreamEvents) {
  std::vector<uint8_t> bytes = mp3test::ReadFileBytes(mp3test::CorpusPath("l3-si_block.bit"));
  size_t position = 0;
  int opens = 0, closes = 0;
  player.FromStream = true;
  player.OnOpenStream = [&](bool& nonSeekable, void*& context) {
    ++opens;
    nonSeekable = false;
    // Any pointer will do as context; the close handler checks that the same one comes back.
    context = &bytes;
  };
  player.OnCloseStream = [&](void* context) {
    EXPECT_EQ(context, &bytes);
    ++closes;
  };
  player.OnRestartStream = [&](void*, bool& res) {
    position = 0;
    res = true;
  };
  player.OnReadStream = [&](void*, void* buffer, int count, int& read, bool& res) {
    // Clamped to what is left, so at the end it gives zero bytes with res still true: the end of
    // the data, not a failure.
    read = int(std::min(size_t(count), bytes.size() - position));
    std::memcpy(buffer, bytes.data() + position, size_t(read));
    position += size_t(read);
    res = true;
  };
  player.Open();
  EXPECT_EQ(opens, 1);
  EXPECT_EQ(player.GetLength(), int(mp3test::DecodeAll(bytes).SamplesPerChannel() * 1000 / 44100));
  // The handlers refer to locals that are gone by TearDown, so the stream is closed while they
  // still exist.
  player.Close();
  EXPECT_EQ(closes, 1);
}

}  // namespace
