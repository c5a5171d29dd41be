#pragma once
#include <functional>
#include <string>

// Where a build reads the shipped files (Installer.bpk, mpegdll.dll, Flash.bpk) and where it
// writes its temporary ones (Project.Ini, tmpmpegdll.dll); the authoring program uses its own
// folder for both.
struct TBuildOptions {
  std::string programFolder;
  std::string workFolder;
  bool includeFlash = false;
  unsigned threads = 1;
};

using TBuildProgress = std::function<void(int percent)>;

inline constexpr char kStubFileName[] = "Installer.bpk";
inline constexpr char kMpegLibraryFileName[] = "mpegdll.dll";
inline constexpr char kFlashControlFileName[] = "Flash.bpk";
