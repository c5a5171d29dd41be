/*
 * Starts the program: a help switch anywhere on the command line shows the help and ends the run,
 * otherwise the main window runs between the opening and closing of the UI queue.
 */
#include <windows.h>

#include <cstdlib>
#include <string_view>

#include "Application.h"
#include "UiQueue.h"
#include "unMain.h"

namespace {

constexpr char kCommandLineHelp[] =
    "Quillora.exe [FILE ...]\r\n\r\n"
    "Starts Quillora with the named files listed, in the order given: movies (.swf, and projector "
    ".exe files) in the Flash Movie list, music (.mp3, .wav, .mid) in the Music list. A name "
    "without a folder is looked for in Quillora's own folder; files that do not exist and files "
    "of other kinds are passed over.\r\n\r\n"
    "Quillora.exe /?\r\n\r\nShows this help.";
constexpr char kCommandLineHelpCaption[] = "Quillora";

bool AsksForHelp() {
  // Argument 0 is the program itself. Matches are exact, so "/HELP" does not count.
  for (int i = 1; i < __argc; ++i) {
    std::string_view argument = __argv[i];
    if (argument == "/?" || argument == "-?" || argument == "/help" || argument == "--help") return true;
  }
  return false;
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  if (AsksForHelp()) {
    MessageBoxA(nullptr, kCommandLineHelp, kCommandLineHelpCaption, MB_OK | MB_ICONINFORMATION);
    return 0;
  }
  Application().Initialize();
  // Workers hand their results to the window through the queue from its creation on.
  UiQueue().Open();
  {
    // The inner block destroys the window while the queue is still open.
    TfmMain fmMain;
    Application().Run(fmMain);
  }
  UiQueue().Close();
  return 0;
}
