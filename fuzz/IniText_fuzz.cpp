// Any bytes as INI text: the text written back reads as itself, a key written reads back as
// written, and the settings read from it survive being written and read again unchanged.
#include "IniText.h"
#include "unSettings.h"

#include <cstdlib>
#include <string_view>

namespace {

std::string SettingsText(const TSettings& settings) {
  TIniText ini;
  settings.WriteTo(ini);
  return ini.Text();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TIniText ini;
  ini.Parse({reinterpret_cast<const char*>(data), size});
  const std::string text = ini.Text();
  TIniText again;
  again.Parse(text);
  if (again.Text() != text) std::abort();

  TSettings settings;
  if (settings.ReadFrom(ini)) {
    TIniText written;
    written.Parse(SettingsText(settings));
    TSettings reread;
    if (!reread.ReadFrom(written) || SettingsText(reread) != written.Text()) std::abort();
  }

  ini.WriteString("Settings", "MovieSize", "2");
  ini.WriteString("SaverInformation", "SaverName", "Café €");
  if (ini.ReadString("Settings", "MovieSize") != "2" || ini.ReadString("SaverInformation", "SaverName") != "Café €")
    std::abort();
  return 0;
}
