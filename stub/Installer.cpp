#include <windows.h>

#include <exception>
#include <string>
#include <vector>

#include "StubEntry.h"

// The stub runs from download folders: DLLs are looked up in the system folder only, never
// beside the program or in the current folder.
static void RestrictDllSearch() {
  SetDllDirectoryA("");
  SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32);
}

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  RestrictDllSearch();
  std::vector<std::string> arguments;
  for (int i = 1; i < __argc; ++i) arguments.emplace_back(__argv[i]);
  try {
    return RunStub(arguments);
  } catch (const std::exception&) {
    // Last resort only: every window's handlers report their own errors. The saver shows no
    // message, so the program just ends.
    return 1;
  }
}
