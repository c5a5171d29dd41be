// Drives mpegdll.dll through its exports as the MPEG player does: state errors, PCM file output
// against the decoder's own output, the end flag, replay, pause and resume, stream mode.
#include "MpegDllApi.h"
#include "Mp3TestData.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <cstdio>
#include <functional>
#include <thread>

namespace {

using namespace mpegdll;

// Polls a condition for at most the given time.
bool WaitUntil(const std::function<bool()>& condition, int timeoutMs = 60000) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  // The condition is tested before the clock, so it runs at least once even with a timeout of
  // zero.
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

// The loaded module and its exports. The pointers have no initial value and are usable only after
// Bind has filled them.
struct TExports {
  HMODULE module = nullptr;
  TInitProc init;
  TVoidProc deinit;
  TOpenProc open;
  TPauseProc pause;
  TVoidProc restart, stop;
  TSetPriorityProc setPriority;
  TSetOutputDeviceProc setOutputDevice;
  TPlayProc play;
  TVoidProc close;
  TIntProc getFrequency, getBitrate, getLayer, getPlayerMode, getCurrentPos, getLength;
  TVoidProc resetPlayerMode;
  TSeekProc seek;
  TIntProc lastError;
};

// Looks up one export and fails the test by name if it is absent. ASSERT_NE returns from this
// function only, so the remaining exports are still looked up and reported.
template <typename T>
void Bind(HMODULE module, const char* name, T& proc) {
  proc = reinterpret_cast<T>(reinterpret_cast<void*>(GetProcAddress(module, name)));
  ASSERT_NE(reinterpret_cast<void*>(proc), nullptr) << name;
}

const TExports& Library() {
  // Loaded once for the whole program, so the library object inside the DLL, with its chosen
  // device and priority, carries over from one test to the next.
  static TExports e = [] {
    TExports x;
    x.module = LoadLibraryA(MPEGDLL_PATH);
    EXPECT_NE(x.module, nullptr) << MPEGDLL_PATH;
    Bind(x.module, "init", x.init);
    Bind(x.module, "deinit", x.deinit);
    Bind(x.module, "Open", x.open);
    Bind(x.module, "Pause", x.pause);
    Bind(x.module, "Restart", x.restart);
    Bind(x.module, "Stop", x.stop);
    Bind(x.module, "SetPriority", x.setPriority);
    Bind(x.module, "SetOutputDevice", x.setOutputDevice);
    Bind(x.module, "Play", x.play);
    Bind(x.module, "Close", x.close);
    Bind(x.module, "GetFrequency", x.getFrequency);
    Bind(x.module, "GetBitrate", x.getBitrate);
    Bind(x.module, "GetLayer", x.getLayer);
    Bind(x.module, "GetPlayerMode", x.getPlayerMode);
    Bind(x.module, "GetCurrentPos", x.getCurrentPos);
    Bind(x.module, "GetLength", x.getLength);
    Bind(x.module, "ResetPlayerMode", x.resetPlayerMode);
    Bind(x.module, "Seek", x.seek);
    Bind(x.module, "LastError", x.lastError);
    return x;
  }();
  return e;
}

// File mode: fromStream is 0, so the callbacks and the owner can all be null.
void OpenFile(const std::string& path) {
  Library().open(path.c_str(), 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
}

// A file in this program's own folder for what its tests write.
std::string TempPath(const char* name) {
  static const std::string folder = FreshTestFolder("mpegdll") + "\\";
  return folder + name;
}

std::vector<int16_t> ReadPcm(const std::string& path) {
  std::vector<uint8_t> bytes = mp3test::ReadFileBytes(path);
  std::vector<int16_t> pcm(bytes.size() / 2);
  // Joins little-endian byte pairs: 0x34, 0x12 becomes 0x1234. An odd last byte is dropped by the
  // division above.
  for (size_t i = 0; i < pcm.size(); ++i) pcm[i] = int16_t(bytes[2 * i] | bytes[2 * i + 1] << 8);
  return pcm;
}

// Starts each test with an initialised library and closes the stream afterwards, which also stops
// a thread still playing. It does not call deinit, so settings survive.
class MpegDll : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(Library().init());
    ASSERT_EQ(Library().lastError(), kErrorNone);
  }
  void TearDown() override { Library().close(); }
};

TEST(MpegDllUninitialised, CallsBeforeInitAreWrongState) {
  const TExports& l = Library();
  // Puts the library back into its uninitialised state whichever tests ran before.
  l.deinit();
  OpenFile(mp3test::CorpusPath("l3-si.bit"));
  EXPECT_EQ(l.lastError(), kErrorMode);
  EXPECT_EQ(l.getPlayerMode(), kModeClosed);
  // Asking for the mode gives a valid answer here but still records an error, because the library
  // is not initialised.
  EXPECT_EQ(l.lastError(), kErrorMode);
  bool ended = false;
  EXPECT_NE(l.play(0, 0, &ended), 0);
  EXPECT_EQ(l.lastError(), kErrorMode);
}

// Runs each call that needs a stream on an initialised library with none open, and expects the
// same error code from all of them.
TEST_F(MpegDll, StateErrorsWithoutStream) {
  const TExports& l = Library();
  bool ended = false;
  struct TCase {
    const char* call;
    std::function<void()> run;
  } cases[] = {
      {"Play", [&] { EXPECT_NE(l.play(0, 0, &ended), 0); }},
      {"Pause", [&] { l.pause(0); }},
      {"Resume", [&] { l.pause(1); }},
      {"Stop", [&] { l.stop(); }},
      {"Restart", [&] { l.restart(); }},
      {"Seek", [&] { l.seek(1000); }},
      {"GetLength", [&] { EXPECT_EQ(l.getLength(), 0); }},
      {"GetCurrentPos", [&] { l.getCurrentPos(); }},
      {"GetFrequency", [&] { l.getFrequency(); }},
      {"ResetPlayerMode", [&] { l.resetPlayerMode(); }},
  };
  for (auto& c : cases) {
    c.run();
    // The call's name is printed on failure, as the loop hides which case was running.
    EXPECT_EQ(l.lastError(), kErrorMode) << c.call;
  }
  EXPECT_EQ(l.getPlayerMode(), kModeClosed);
  // Close needs only an initialised library, so it succeeds with nothing open.
  l.close();
  EXPECT_EQ(l.lastError(), kErrorNone);
}

// Checks at which call each kind of bad input or output is reported.
TEST_F(MpegDll, BadInputAndOutput) {
  const TExports& l = Library();
  OpenFile(TempPath("quillora-no-such-file.mp3"));
  EXPECT_EQ(l.lastError(), kErrorInput);
  OpenFile(mp3test::CorpusPath("l3-nonstandard-small.bit"));  // no audio in it
  EXPECT_EQ(l.lastError(), kErrorInput);
  Library().open(nullptr, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(l.lastError(), kErrorInput);
  // An empty file name is refused at once, since the name itself can be checked without opening
  // anything.
  l.setOutputDevice(kDevicePcmFile, "");
  EXPECT_EQ(l.lastError(), kErrorOutput);
  l.setOutputDevice(kDevicePcmFile, TempPath("no-such-folder\\x\\out.pcm").c_str());
  // The path is only stored at this point; the file is created when Play starts, so the bad folder
  // shows up there.
  EXPECT_EQ(l.lastError(), kErrorNone);
  OpenFile(mp3test::CorpusPath("l3-si.bit"));
  ASSERT_EQ(l.lastError(), kErrorNone);
  bool ended = false;
  EXPECT_NE(l.play(0, 0, &ended), 0);
  EXPECT_EQ(l.lastError(), kErrorOutput);
  // The output failed before the mode was changed, so the stream stays open and Play can be tried
  // again.
  EXPECT_EQ(l.getPlayerMode(), kModeOpen);
}

// The PCM file holds exactly what the decoder gives; the end flag and mode 4 follow; Restart
// plays it again from the start.
TEST_F(MpegDll, PcmFileMatchesDecoderAndReplays) {
  const TExports& l = Library();
  const std::string mp3 = mp3test::CorpusPath("M2L3_noise.bit");
  const std::string pcm = TempPath("quillora-mpegdll-test.pcm");
  mp3test::TDecoded expected = mp3test::DecodeAll(mp3test::ReadFileBytes(mp3));
  l.setOutputDevice(kDevicePcmFile, pcm.c_str());
  OpenFile(mp3);
  ASSERT_EQ(l.lastError(), kErrorNone);
  EXPECT_EQ(l.getFrequency(), 22050);
  EXPECT_EQ(l.getLayer(), 3);
  // The same truncating division as in GetLength, so both sides round alike.
  EXPECT_EQ(l.getLength(), int(expected.SamplesPerChannel() * 1000 / 22050));
  EXPECT_EQ(l.getPlayerMode(), kModeOpen);
  bool ended = false;
  // No thread exists yet; the value is kept and applied when Play creates one.
  l.setPriority(THREAD_PRIORITY_BELOW_NORMAL);
  ASSERT_EQ(l.play(0, 0, &ended), 0);
  EXPECT_EQ(l.lastError(), kErrorNone);
  // The playing thread writes this plain bool through an atomic_ref, so it must be read through
  // one as well.
  ASSERT_TRUE(WaitUntil([&] { return std::atomic_ref<bool>(ended).load(); }));
  // The library sets the mode before the flag, so once the flag is seen the mode needs no further
  // waiting.
  EXPECT_EQ(l.getPlayerMode(), kModeEnded);
  EXPECT_EQ(l.getCurrentPos(), l.getLength());
  // The output is still open here; its contents are complete because the library drains it before
  // setting the flag.
  EXPECT_EQ(ReadPcm(pcm), expected.samples);

  l.restart();
  EXPECT_EQ(l.lastError(), kErrorNone);
  // Restart clears the flag before it returns, so a true value seen here belongs to the second
  // run.
  ASSERT_TRUE(WaitUntil([&] { return std::atomic_ref<bool>(ended).load() && l.getPlayerMode() == kModeEnded; }));
  // Equal, not twice as long: the file is emptied when the output is opened again.
  EXPECT_EQ(ReadPcm(pcm), expected.samples);
  l.resetPlayerMode();
  EXPECT_EQ(l.getPlayerMode(), kModeOpen);
  l.close();
  EXPECT_EQ(l.getPlayerMode(), kModeClosed);
  DeleteFileA(pcm.c_str());
}

// Start and end positions cut the output; a stream that changes channel mode keeps the format of
// its first frame.
TEST_F(MpegDll, PositionsAndFixedFormat) {
  const TExports& l = Library();
  const std::string pcm = TempPath("quillora-mpegdll-range.pcm");
  l.setOutputDevice(kDevicePcmFile, pcm.c_str());
  OpenFile(mp3test::CorpusPath("l3-he_mode.bit"));  // starts mono, has stereo frames
  ASSERT_EQ(l.lastError(), kErrorNone);
  bool ended = false;
  ASSERT_EQ(l.play(0, 0, &ended), 0);
  ASSERT_TRUE(WaitUntil([&] { return std::atomic_ref<bool>(ended).load(); }));
  // 128 frames of 1152 samples, one value each: the stereo frames were mixed down to the mono of
  // the first.
  EXPECT_EQ(ReadPcm(pcm).size(), size_t(128 * 1152));
  l.stop();
  ASSERT_EQ(l.play(1000, 2000, &ended), 0);
  ASSERT_TRUE(WaitUntil([&] { return std::atomic_ref<bool>(ended).load(); }));
  // From 1000 to 2000 ms at 44100 Hz is frame 44100 up to 88200, so 44100 mono samples.
  EXPECT_EQ(ReadPcm(pcm).size(), size_t(44100));
  DeleteFileA(pcm.c_str());
}

// A stream held in memory that counts the callbacks made on it. The tests pass it as the owner,
// and StreamOpen hands it back as the stream context.
struct TMemoryStream {
  std::vector<uint8_t> bytes;
  size_t position = 0;
  int opens = 0, closes = 0, restarts = 0;
};

void WINAPI StreamOpen(void* owner, BOOL* nonSeekable, void** context) {
  auto* s = static_cast<TMemoryStream*>(owner);
  ++s->opens;
  *nonSeekable = FALSE;
  *context = s;
}
void WINAPI StreamClose(void*, void* context) { ++static_cast<TMemoryStream*>(context)->closes; }
// The library rewinds this way before it scans the headers and again before each run, so both
// start at the first byte.
void WINAPI StreamRestart(void*, void* context, BOOL* result) {
  auto* s = static_cast<TMemoryStream*>(context);
  ++s->restarts;
  s->position = 0;
  *result = TRUE;
}
void WINAPI StreamRead(void*, void* context, void* buffer, int count, int* read, BOOL* result) {
  auto* s = static_cast<TMemoryStream*>(context);
  // At the end n is 0, and a successful read of 0 bytes is how the library learns that the stream
  // is over.
  size_t n = std::min(size_t(count), s->bytes.size() - s->position);
  std::memcpy(buffer, s->bytes.data() + s->position, n);
  s->position += n;
  *read = int(n);
  *result = TRUE;
}
// Refuses every request; the stream still plays, since the library goes back to the start through
// StreamRestart.
void WINAPI StreamSeek(void*, void*, int, int, int* result) { *result = -1; }
void WINAPI StreamSize(void*, void* context, int* result) { *result = int(static_cast<TMemoryStream*>(context)->bytes.size()); }

TEST_F(MpegDll, StreamModeReadsThroughCallbacks) {
  const TExports& l = Library();
  TMemoryStream stream;
  stream.bytes = mp3test::ReadFileBytes(mp3test::CorpusPath("l3-si.bit"));
  const std::string pcm = TempPath("quillora-mpegdll-stream.pcm");
  l.setOutputDevice(kDevicePcmFile, pcm.c_str());
  l.open(nullptr, 1, StreamOpen, StreamClose, StreamRestart, StreamRead, StreamSeek, StreamSize, &stream);
  ASSERT_EQ(l.lastError(), kErrorNone);
  // Opened once although it is read twice, first for the headers and then for playing.
  EXPECT_EQ(stream.opens, 1);
  bool ended = false;
  ASSERT_EQ(l.play(0, 0, &ended), 0);
  ASSERT_TRUE(WaitUntil([&] { return std::atomic_ref<bool>(ended).load(); }));
  // Compared with a direct decode of the same bytes, so a read lost or repeated between callbacks
  // would show.
  EXPECT_EQ(ReadPcm(pcm), mp3test::DecodeAll(stream.bytes).samples);
  l.close();
  EXPECT_EQ(stream.closes, 1);
  DeleteFileA(pcm.c_str());
}

// The wave mapper (an ALSA null device under the test runner): pause holds playback, resume
// goes on to the end; Seek jumps while playing; Stop leaves the stream open.
TEST_F(MpegDll, WaveOutPauseResumeSeekStop) {
  const TExports& l = Library();
  // The device choice outlives close(), so a PCM file set by an earlier test would otherwise still
  // be in use.
  l.setOutputDevice(kDeviceWaveMapper, "");
  OpenFile(mp3test::CorpusPath("l3-si_block.bit"));
  ASSERT_EQ(l.lastError(), kErrorNone);
  bool ended = false;
  ASSERT_EQ(l.play(0, 0, &ended), 0) << "no wave output device";
  EXPECT_EQ(l.getPlayerMode(), kModePlaying);
  l.pause(0);
  ASSERT_EQ(l.lastError(), kErrorNone);
  EXPECT_EQ(l.getPlayerMode(), kModePaused);
  int pausedAt = l.getCurrentPos();
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_FALSE(std::atomic_ref<bool>(ended).load());
  EXPECT_EQ(l.getCurrentPos(), pausedAt);
  // A second pause is an error, because only a playing stream can be paused.
  l.pause(0);
  EXPECT_EQ(l.lastError(), kErrorMode);
  l.pause(1);
  EXPECT_EQ(l.lastError(), kErrorNone);
  EXPECT_EQ(l.getPlayerMode(), kModePlaying);
  ASSERT_TRUE(WaitUntil([&] { return std::atomic_ref<bool>(ended).load(); }));
  EXPECT_EQ(l.getPlayerMode(), kModeEnded);

  // Play is accepted straight after the end; no Stop is needed in between.
  ASSERT_EQ(l.play(0, 0, &ended), 0);
  l.seek(1500);
  EXPECT_EQ(l.lastError(), kErrorNone);
  // The position is counted from the frame sought, so it is at least 1500 even before the device
  // has played anything.
  EXPECT_GE(l.getCurrentPos(), 1500);
  l.stop();
  EXPECT_EQ(l.lastError(), kErrorNone);
  EXPECT_EQ(l.getPlayerMode(), kModeOpen);
  // Seek cleared the flag for its new run, and a run that is stopped leaves it false.
  EXPECT_FALSE(std::atomic_ref<bool>(ended).load());
  l.stop();
  EXPECT_EQ(l.lastError(), kErrorMode);
}

}  // namespace
