#include <windows.h>

#include "Application.h"
#include "unMain.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  Application().Initialize();
  TfmMain fmMain;
  Application().Run(fmMain);
  return 0;
}
