// mpegplay FILE [--pcm OUT]: plays FILE through TMPEGPlayer and the mpegdll.dll beside this
// program, to the wave mapper or into OUT as raw 16-bit PCM, and waits for the end by polling the
// player mode as the saver's player window does.
#include "MPEGPlay.h"

#include <windows.h>

#include <cstdio>
#include <string>

namespace {

constexpr int kPollMs = 100;
constexpr int kModePlaying = 3;

std::string ProgramFolder() {
  std::string path(MAX_PATH, '\0');
  for (;;) {
    DWORD n = GetModuleFileNameA(nullptr, path.data(), DWORD(path.size()));
    if (n == 0) return "";
    if (n < path.size()) {
      path.resize(n);
      break;
    }
    path.resize(path.size() * 2);
  }
  return path.substr(0, path.find_last_of("\\/"));
}

int Usage() {
  std::fputs("usage: mpegplay FILE [--pcm OUT]\n", stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 && !(argc == 4 && std::string(argv[2]) == "--pcm")) return Usage();
  try {
    TMPEGPlayer player;
    player.PathToDLL = ProgramFolder();
    player.LoadDLL();
    if (argc == 4) {
      player.OutFilename = argv[3];
      player.SetOutputDevice(TOutputDevice::pcmfile);
    }
    player.SetStreamName(argv[1]);
    player.Open();
    std::printf("Length: %d ms\n", player.GetLength());
    std::fflush(stdout);
    player.Play();
    while (player.GetPlayerMode() == kModePlaying) Sleep(kPollMs);
    player.Close();
    return 0;
  } catch (const TMPEGError& e) {
    std::printf("%s (code %d)\n", e.what(), e.ErrorCode);
    return 1;
  }
}
