// Stands in for the Shockwave Flash control in tests: registering it leaves a file named after
// the library with ".registered" appended, so a test can see that the entry point was called.
#include <windows.h>

#include <cstdio>
#include <string>

static HMODULE probeModule = nullptr;

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) probeModule = instance;
  return TRUE;
}

extern "C" __declspec(dllexport) HRESULT STDAPICALLTYPE DllRegisterServer() {
  char path[MAX_PATH] = "";
  DWORD length = GetModuleFileNameA(probeModule, path, sizeof path);
  if (length == 0 || length >= sizeof path) return E_FAIL;
  FILE* file = std::fopen((std::string(path) + ".registered").c_str(), "wb");
  if (!file) return E_FAIL;
  std::fclose(file);
  return S_OK;
}
