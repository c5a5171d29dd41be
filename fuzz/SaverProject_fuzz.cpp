// Any bytes as a project file: a project that loads saves to a new file that loads back to the
// same project, settings, lists and names alike.
#include "FuzzFile.h"
#include "SaverProject.h"
#include "unSettings.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string project = FuzzFileName("project.qlp"), saved = FuzzFileName("saved.qlp"),
                           savedAgain = FuzzFileName("saved-again.qlp");
  WriteFuzzFile(project, data, size);
  TSaverProject loaded;
  TSettings settings;
  if (!loaded.LoadFromFile(project, settings)) return 0;
  if (!loaded.SaveToNewFile(saved, settings)) std::abort();

  TSaverProject reloaded;
  TSettings reloadedSettings;
  if (!reloaded.LoadFromFile(saved, reloadedSettings)) std::abort();
  if (reloaded.FlashFiles != loaded.FlashFiles || reloaded.MusicFiles != loaded.MusicFiles ||
      reloaded.SaverName != loaded.SaverName || reloaded.InstallFile != loaded.InstallFile)
    std::abort();
  if (!reloaded.SaveToNewFile(savedAgain, reloadedSettings) || ReadFuzzFile(savedAgain) != ReadFuzzFile(saved)) std::abort();
  return 0;
}
