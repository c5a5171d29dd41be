// The saver soak (run by scripts/soak.sh on a virtual display): starts the saver with /s on a
// playlist of corpus movies with bitmaps, text, script and sound, and of MP3 and WAV music, all
// short so both lists cycle every few seconds; then, every 10 s for the given time, prints what
// the system counts for the saver's process: its handles and GDI objects (scripts/soak.sh adds
// the resident memory and sound streams the host sees). Prints figures; asserts nothing.
#include <windows.h>
#include <winternl.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "Handle.h"
#include "SoundCapture.h"
#include "StubProcess.h"
#include "TestMovies.h"
#include "UiDriver.h"
#include "WinePath.h"

namespace {

constexpr DWORD kSampleMs = 10000;
constexpr NTSTATUS kStatusInfoLengthMismatch = NTSTATUS(0xC0000004);

// From the system's list of processes: Wine answers GetProcessHandleCount for no other process.
DWORD HandleCount(DWORD processId) {
  std::vector<char> list(1 << 20);
  ULONG needed = 0;
  while (NtQuerySystemInformation(SystemProcessInformation, list.data(), ULONG(list.size()), &needed) ==
         kStatusInfoLengthMismatch)
    list.resize(needed + 65536);
  for (size_t at = 0;;) {
    const auto* process = reinterpret_cast<const SYSTEM_PROCESS_INFORMATION*>(list.data() + at);
    if (DWORD(uintptr_t(process->UniqueProcessId)) == processId) return process->HandleCount;
    if (process->NextEntryOffset == 0) return 0;
    at += process->NextEntryOffset;
  }
}

// One cell of a process's GDI handle table, as GDI object viewers read it.
struct TGdiCell {
  uint64_t object;
  uint32_t owner;
  uint16_t unique;
  uint8_t type;  // 0: a free cell
  uint8_t flags;
  uint64_t user;
};
constexpr size_t kPebGdiTableOffset = 0xF8;  // in a 64-bit process's environment block
constexpr size_t kGdiCells = 0x10000;

// GetGuiResources where the system implements it; Wine's returns 0 always, so there the cells in
// use of the process's GDI handle table (found through its environment block) are counted.
DWORD GdiObjectCount(HANDLE process) {
  if (DWORD count = GetGuiResources(process, GR_GDIOBJECTS)) return count;
  PROCESS_BASIC_INFORMATION basic{};
  if (NtQueryInformationProcess(process, ProcessBasicInformation, &basic, sizeof basic, nullptr) != 0) return 0;
  uint64_t table = 0;
  const auto* tableField = reinterpret_cast<const char*>(basic.PebBaseAddress) + kPebGdiTableOffset;
  if (!ReadProcessMemory(process, tableField, &table, sizeof table, nullptr) || table == 0) return 0;
  std::vector<TGdiCell> cells(kGdiCells);
  SIZE_T read = 0;
  ReadProcessMemory(process, reinterpret_cast<const void*>(table), cells.data(), cells.size() * sizeof(TGdiCell), &read);
  DWORD count = 0;
  for (size_t i = 0; i < read / sizeof(TGdiCell); ++i) count += cells[i].type != 0;
  return count;
}

// Below the corpus folder: bitmaps (JPEG with alpha, bitmap fills, lossless), device and
// embedded text, scripts that draw, make bitmaps and text fields, and movies with sound.
const char* const kMovies[] = {
  "swf\\swfdec-image-jpeg-alpha\\movie.swf",
  "swf\\ruffle-shumway-acid-bitmap-fill\\movie.swf",
  "swf\\swfdec-image-lossless-alpha\\movie.swf",
  "swf\\ruffle-shumway-acid-text-3\\movie.swf",
  "swf\\ruffle-visual-masks\\movie.swf",
  "avm1\\edittext_html_color\\test.swf",
  "avm1\\edittext_scroll\\test.swf",
  "avm1\\bitmap_data\\test.swf",
  "avm1\\sound_nested_clips\\test.swf",
  "avm1\\sound_props_swf5\\test.swf",
};
const char* const kMp3Music[] = {"mp3\\l3-si.bit", "mp3\\M2L3_bitrate_22_all.bit"};

std::string Description(const std::vector<std::string>& movies, const std::vector<std::string>& music) {
  std::string text =
      "[SaverInformation]\r\nName=Soak Saver\r\n[Settings]\r\nMovieSize=2\r\nMovieQuality=1\r\nMovieSequence=1\r\n"
      "MusicSequence=1\r\nExitMouseMove=0\r\nExitMouseClick=0\r\nExitKeyPress=0\r\nShowCursor=0\r\n"
      "MovieBackgroundColor=$00000000\r\n[FlashList]\r\n";
  for (size_t i = 0; i < movies.size(); ++i) text += "Flash" + std::to_string(i) + "=" + movies[i] + "\r\n";
  text += "[MusicList]\r\n";
  for (size_t i = 0; i < music.size(); ++i) text += "Music" + std::to_string(i) + "=" + music[i] + "\r\n";
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  std::string corpus;
  int seconds = 1800;
  for (size_t i = 0; i + 1 < args.size(); i += 2) {
    if (args[i] == "--corpus") corpus = args[i + 1];
    if (args[i] == "--seconds") seconds = std::stoi(args[i + 1]);
  }
  if (corpus.empty()) {
    std::fprintf(stderr, "usage: saver_soak --corpus FOLDER [--seconds N]\n");
    return 2;
  }
  UseUnmanagedWindows();
  TStubCopy saver("soak", "Soak Saver.scr", 1);
  const std::string install = saver.Folder() + "Install\\";
  CreateDirectoryA(install.c_str(), nullptr);
  CopyFileA(WinePath(MPEGDLL_FILE).c_str(), (install + "mpegdll.dll").c_str(), FALSE);

  std::vector<std::string> movies, music;
  for (const char* movie : kMovies) movies.push_back(corpus + "\\" + movie);
  // A movie of our own whose event and stream sound are sure to play, whatever the corpus holds.
  movies.push_back(install + "tones.swf");
  WriteColourMovie(movies.back(), {Frames({0, 0, 255, 255}, 24), 550, 400, false, -1, 440, 880});
  for (size_t i = 0; i < std::size(kMp3Music); ++i) {
    music.push_back(install + "music" + std::to_string(i) + ".mp3");
    CopyFileA((corpus + "\\" + kMp3Music[i]).c_str(), music.back().c_str(), FALSE);
  }
  music.push_back(install + "tone.wav");
  WriteWholeFile(music.back(), ToneWave(660, 3));
  WriteWholeFile(saver.Folder() + "Soak Saver.ini", Description(movies, music));

  saver.Start({"/s"});
  WaitForTopWindow("Quillora Screen Saver", saver.ProcessId());
  TKernelHandle process(OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, saver.ProcessId()));
  std::printf("soak: %zu movies, %zu music files, %d s, samples every %lu s\n", movies.size(), music.size(), seconds,
              kSampleMs / 1000);
  const ULONGLONG start = GetTickCount64();
  while (saver.Running() && GetTickCount64() - start < ULONGLONG(seconds) * 1000) {
    std::printf("sample %llu s: handles %lu gdi-objects %lu\n", (GetTickCount64() - start) / 1000,
                HandleCount(saver.ProcessId()), GdiObjectCount(process.Get()));
    std::fflush(stdout);
    Sleep(kSampleMs);
  }
  if (saver.Running()) std::printf("soak: saver still running at the end\n");
  else std::printf("soak: saver ended early with exit code %lu\n", saver.ExitCode());
  return 0;
}
