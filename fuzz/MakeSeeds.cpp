// Writes starting inputs for the fuzz targets, one folder per target: small well-formed packages,
// movies with every kind of sound tag (inside sprites too, short and long headers), a projector,
// and INI texts (descriptions and project files) with the damage hand-edited files show.
// make_fuzz_seeds FOLDER
#include "FuzzFile.h"
#include "Package.h"

#include <filesystem>
#include <fstream>
#include <iostream>

namespace {

std::string LE16(uint16_t value) { return {char(value), char(value >> 8)}; }
std::string LE32(uint32_t value) { return LE16(uint16_t(value)) + LE16(uint16_t(value >> 16)); }

std::string Tag(uint16_t code, const std::string& body, bool longForm = false) {
  if (!longForm && body.size() < 0x3F) return LE16(uint16_t(code << 6 | body.size())) + body;
  return LE16(uint16_t(code << 6 | 0x3F)) + LE32(uint32_t(body.size())) + body;
}

// 550 x 400 pixels: width 15, fields 0, 11000, 0, 8000.
const std::string kRect = "\x78\x00\x05\x5F\x00\x00\x0F\xA0\x00";

std::string Movie(const std::string& tags) {
  return "FWS\x06" + LE32(uint32_t(8 + kRect.size() + 4 + tags.size())) + kRect + LE16(0x0C00) + LE16(1) + tags;
}

// Line ends of three systems, blanks around names and values, comments, a broken header, a
// key without "=", a colour that is no colour, a section twice, and names in the ANSI code page.
const std::string kTexts[] = {
  "[Settings]\r\nMovieSize=1\r\nMovieSequence=0\r\nMovieBackgroundColor=$00FF8000\r\n[FlashList]\r\n"
  "Flash0=C:\\Movies\\Caf\xE9 \x80.swf\r\nFlash1=b.swf\r\n[MusicList]\r\nMusic0=a.mp3\r\n"
  "[SaverInformation]\r\nSaverName=Caf\xE9 \x80\r\nInstallFile=C:\\Out\\Setup.exe\r\n",
  "; comment\n [ Settings ] \n MovieQuality = 2 \nExitMouseMove\n[FlashList\nx.swf\n;y.swf\n\n[MusicList]\rMusic0= spaced.wav \r",
  "[Settings]\r\nMovieBackgroundColor=clNoSuchColour\r\n[FlashList]\r\nFlash0=a.swf\r\n",
  "[settings]\r\nmoviesize=2\r\nTransparentValue=-2147483649\r\n[Settings]\r\nMovieSize=0\r\n[FlashList]\r\n=\r\nFlash0=\r\n",
};

void Write(const std::filesystem::path& fileName, const std::string& bytes) {
  std::ofstream(fileName, std::ios::binary) << bytes;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: make_fuzz_seeds FOLDER\n";
    return 1;
  }
  const std::filesystem::path folder = argv[1], packages = folder / "PackageReader", movies = folder / "MovieProbe";
  std::filesystem::create_directories(packages);
  std::filesystem::create_directories(movies);
  for (const char* target : {"IniText", "PlayFile", "SaverProject"}) {
    std::filesystem::create_directories(folder / target);
    int n = 0;
    for (const std::string& text : kTexts) Write(folder / target / ("text" + std::to_string(n++)), text);
  }

  std::string sprite = Tag(39, LE16(2) + LE16(1) + Tag(19, "abc") + Tag(15, LE16(1) + "\x11") + Tag(0, ""));
  const std::string seeds[] = {
    Movie(Tag(9, "\x10\x20\x30") + Tag(19, std::string(10, 's')) + Tag(19, "long", true) + Tag(17, "btn") + Tag(15, LE16(1) + "\x11") + sprite + Tag(1, "") + Tag(0, "")),
    Movie(sprite + sprite + Tag(0, "")),
    Movie(Tag(0, "")),
  };
  int n = 0;
  for (const std::string& seed : seeds) Write(movies / ("movie" + std::to_string(n++)), seed);
  Write(movies / "projector", "MZ\x90" + seeds[0] + "abcd" + LE32(uint32_t(seeds[0].size())));

  std::filesystem::path work = packages / "work";
  std::filesystem::create_directories(work);
  Write(work / "stub", std::string("MZ stub") + std::string(9, '\0'));
  Write(work / "setup", "[Settings]\r\nMovieSize=1\r\n[FlashList]\r\nFlash0=a.swf\r\n");
  Write(work / "movie", seeds[0]);
  Write(work / "empty", "");
  {
    TPackageWriter writer((packages / "package0").string(), (work / "stub").string());
    writer.AddEntries({{"Setup.dat", (work / "setup").string()}, {"mpegdll.dll", (work / "empty").string()}, {"Flash.bpk", ""},
                       {"Flash0.swf", (work / "movie").string()}, {"Music0.mp3", (work / "movie").string()}}, 1);
    writer.Finish("Seed Saver");
  }
  std::filesystem::remove_all(work);
  return 0;
}
