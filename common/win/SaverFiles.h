#pragma once
#include <cstdint>
#include <string>
#include <vector>

// The names of the files in an install folder that are the saver's own: the movies and music its
// "Setup.dat" lists, by their installed names, "mpegdll.dll", "quillora.sui" and, last,
// "Setup.dat". The uninstaller is not among them: it removes itself after its run.
std::vector<std::string> SaverOwnFiles(const std::string& installFolder);
// What the saver takes on disk, in KiB, for the list of installed programs.
uint32_t SaverSizeKiB(const std::string& systemFolder, const std::string& saverName, const std::string& installFolder);
