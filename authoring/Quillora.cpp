#include <windows.h>

#include "Application.h"
#include "UiQueue.h"
#include "unMain.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  Application().Initialize();
  // Workers hand their results to the window through the queue from its creation on.
  UiQueue().Open();
  {
    TfmMain fmMain;
    Application().Run(fmMain);
  }
  UiQueue().Close();
  return 0;
}
