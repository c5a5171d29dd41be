#include "Installation.h"

#include <windows.h>

#include <algorithm>
#include <cctype>

#include "ByteStream.h"
#include "FileError.h"
#include "Folders.h"
#include "Handle.h"
#include "IniText.h"
#include "PackageStream.h"
#include "PathUtil.h"
#include "SaverFiles.h"
#include "SaverPath.h"
#include "SaverProject.h"
#include "SystemError.h"
#include "TextUtil.h"
#include "UninstallEntry.h"

namespace {

constexpr char kDescriptionName[] = "Setup.dat";
constexpr size_t kFixedEntries = 3;  // Setup.dat, mpegdll.dll, Flash.bpk; then movies, then music
constexpr size_t kDescriptionEntry = 0, kAudioLibraryEntry = 1, kFlashControlEntry = 2;
// A description lists paths; a megabyte is thousands of them, and no inflated text may be larger.
constexpr size_t kDescriptionLimit = size_t(1) << 20;
constexpr char kNoPackageText[] =
    "This program holds no screen saver: it is the bare Quillora installer, not an installer built by Quillora.";

// Collects an inflated entry in memory up to a limit, so a small entry cannot inflate into an
// unbounded text.
class TBoundedSink : public TByteSink {
public:
  explicit TBoundedSink(size_t limit) : limit(limit) {}
  void Write(std::span<const uint8_t> bytes) override {
    if (data.size() + bytes.size() > limit) throw TFileError("it is larger than " + IntToStr((long long)limit) + " bytes");
    data.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  }
  std::string data;

private:
  size_t limit;
};

// A stub that was never built into a package ends in whatever the linker left, which is no
// trailer; all zeros is the usual case and deserves its own message.
TPackageReader OpenPackage(const std::string& packageFile) {
  uint64_t size = FileSizeOf(packageFile);
  if (size >= 8) {
    uint8_t trailer[8] = {};
    TFileSource source(packageFile, size - 8, 8);
    source.Read(trailer);
    bool zeros = true;
    for (uint8_t b : trailer) zeros = zeros && b == 0;
    if (zeros) throw TFileError(kNoPackageText);
  }
  return TPackageReader(packageFile);
}

[[noreturn]] void Refuse(const std::string& why) { throw TFileError("This installer is damaged or unsafe: " + why); }

bool FileExistsAt(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// The folder above, ending in a backslash; empty above a drive root or a share.
std::string ParentFolder(const std::string& folder) {
  size_t last = folder.size() >= 2 ? folder.rfind('\\', folder.size() - 2) : std::string::npos;
  return last == std::string::npos ? std::string() : folder.substr(0, last + 1);
}

// Removes the empty levels from folder up to top, deepest first; levels never made are passed
// over, and a level that holds anything stays with everything above it.
void RemoveEmptyLevels(const std::string& folder, const std::string& top) {
  if (top.empty()) return;
  for (std::string level = folder; level.size() >= top.size(); level = ParentFolder(level))
    if (FolderExists(level) && !RemoveDirectoryA(level.substr(0, level.size() - 1).c_str())) return;
}

// Makes the folder with its missing parents and gives back the topmost level made. A folder that
// cannot be made leaves nothing behind.
std::string MakeInstallFolder(const std::string& folder) {
  std::string top;
  for (std::string level = folder; !level.empty() && !FolderExists(level); level = ParentFolder(level)) top = level;
  if (top.empty()) return top;
  if (!CreateFolderPath(folder) || !FolderExists(folder)) {
    DWORD code = GetLastError();
    RemoveEmptyLevels(folder, top);
    throw TFileError("Nothing was installed: the folder \"" + folder + "\" cannot be created. " + SystemErrorText(code));
  }
  return top;
}

std::string Numbered(const char* stem, long long n, const std::string& extension) {
  return stem + IntToStr(n) + extension;
}

}  // namespace

TPackageInstall::TPackageInstall(const std::string& packageFile)
    : packageFile(packageFile), reader(OpenPackage(packageFile)) {
  const auto& entries = reader.Entries();
  saverName = reader.SaverName();  // the reader holds it to the saver-name check
  if (!SameText(entries[kDescriptionEntry].name, kDescriptionName))
    Refuse("its first entry is \"" + entries[kDescriptionEntry].name + "\", not the saver description.");

  TBoundedSink description(kDescriptionLimit);
  try {
    TFileSource source(packageFile, entries[kDescriptionEntry].offset, entries[kDescriptionEntry].size);
    DecompressStreamToFile(source, description);
  } catch (const TFileError& error) {
    Refuse(std::string("its saver description cannot be read: ") + error.what() + ".");
  }
  TIniText ini;
  ini.Parse(description.data);
  // The uninstaller finds the saver by this name: it must be the same saver.
  std::string describedName = ini.ReadString("SaverInformation", "SaverName").value_or("");
  if (describedName != saverName)
    Refuse("its description names the screen saver \"" + describedName + "\", but the package is for \"" + saverName + "\".");
  movieCount = ini.ReadSectionLines("FlashList").size();
  size_t musicCount = ini.ReadSectionLines("MusicList").size();
  if (kFixedEntries + movieCount + musicCount != entries.size())
    Refuse("its description lists " + IntToStr((long long)movieCount) + " movies and " + IntToStr((long long)musicCount) +
           " music files, but the package holds " + IntToStr((long long)(entries.size() - kFixedEntries)) + " media entries.");

  for (const TPackageEntry& entry : entries) {
    entryDirectory.push_back(entry.name);
    entryDirectory.push_back(IntToStr(entry.offset));
    entryDirectory.push_back(IntToStr(entry.size));
  }
  entryDirectory.push_back(saverName);
  progressStep = 100 / (int(entryDirectory.size() / 3) + 7);
}

void TPackageInstall::BeginStep(const std::string& text, bool processMessages) {
  if (!text.empty()) {
    status = text;
    view->ShowStatus(text);
  }
  view->StepProgress();
  if (processMessages) view->ProcessMessages();
}

void TPackageInstall::Fail(const std::string& step, const std::string& error) { failures.push_back({step, error}); }

void TPackageInstall::ExtractEntry(size_t index, const std::string& target) {
  written.push_back(target);
  reader.ExtractEntry(index, target);
}

void TPackageInstall::CopyStubImage(const std::string& target, bool playerMode) {
  written.push_back(target);
  reader.CopyStubImage(target, playerMode);
}

bool TPackageInstall::ExtractStep(size_t index, const std::string& target) {
  try {
    ExtractEntry(index, target);
    return true;
  } catch (const TFileError& error) {
    Fail(status, error.what());
    return false;
  }
}

std::string TPackageInstall::FreeMovieName(int index) const {
  long long n = index;
  while (FileExistsAt(installFolder + Numbered("Flash", n, ".swf"))) ++n;
  return Numbered("Flash", n, ".swf");
}

std::string TPackageInstall::FreeMusicName(int index, const std::string& extension) const {
  long long n = index;
  while (FileExistsAt(installFolder + Numbered("Music", n, extension))) ++n;
  return Numbered("Music", n, extension);
}

bool TPackageInstall::InstallDescription() {
  BeginStep("Copy file Setup.dat", true);
  return ExtractStep(kDescriptionEntry, installFolder + kDescriptionName);
}

bool TPackageInstall::CreateSaverFile() {
  BeginStep("Create FlashPlayer.exe...", false);
  try {
    CopyStubImage(SaverItemPath(systemFolder, saverName, ".scr"), true);
    return true;
  } catch (const TFileError& error) {
    Fail(status, error.what());
    return false;
  }
}

bool TPackageInstall::InstallFlashControl() {
  flashControlCopied = reader.Entries()[kFlashControlEntry].size != 0;
  if (!flashControlCopied) {
    BeginStep("Skip copying file flash.ocx", true);
    return true;
  }
  BeginStep("Copy file flash.ocx", true);
  std::string folder = systemFolder + "Macromed\\Flash\\";
  if (!FolderExists(folder)) CreateFolderPath(folder);
  std::string target = folder + "flash.ocx";
  if (FileExistsAt(target)) DeleteFileA(target.c_str());
  return ExtractStep(kFlashControlEntry, target);
}

bool TPackageInstall::InstallAudioLibrary() {
  BeginStep("Copy file mpegdll.dll", true);
  return ExtractStep(kAudioLibraryEntry, installFolder + "mpegdll.dll");
}

// Extracts the music, then the movies, under the next free names, and points the installed
// description at each copy as soon as it is written.
bool TPackageInstall::InstallMedia() {
  std::string descriptionFile = installFolder + kDescriptionName;
  TIniText ini;
  if (!ini.LoadFromFile(descriptionFile)) {
    Fail("Copy the movies and music", "\"" + descriptionFile + "\" cannot be read");
    return false;
  }
  bool result = true;
  auto install = [&](const char* section, const char* stem, size_t entry, long long index, const std::string& name) {
    try {
      if (!IsPlainFileName(name)) throw TFileError("\"" + name + "\" is not a plain file name");
      ExtractEntry(entry, installFolder + name);
      ini.WriteString(section, Numbered(stem, index, ""), installFolder + name);
      if (!ini.SaveToFile(descriptionFile)) throw TFileError("\"" + descriptionFile + "\" cannot be written");
    } catch (const TFileError& error) {
      Fail(status, error.what());
      result = false;
    }
  };
  std::vector<std::string> music = ini.ReadSectionLines("MusicList");
  for (size_t j = 0; j < music.size(); ++j) {
    BeginStep(Numbered("Copy file Music", (long long)j, ""), true);
    std::string extension = ExtractFileExt(TSaverProject::ExtractValue(music[j]));
    install("MusicList", "Music", kFixedEntries + movieCount + j, (long long)j, FreeMusicName(int(j), extension));
  }
  size_t movies = ini.ReadSectionLines("FlashList").size();
  for (size_t i = 0; i < movies; ++i) {
    BeginStep(Numbered("Copy file Flash", (long long)i, ""), true);
    install("FlashList", "Flash", kFixedEntries + i, (long long)i, FreeMovieName(int(i)));
  }
  return result;
}

// The control registers itself; a control that cannot be loaded or has no entry point fails.
bool TPackageInstall::RegisterFlashControl() {
  if (!flashControlCopied) {
    BeginStep("", true);
    return true;
  }
  BeginStep("Register flash.ocx", true);
  std::string file = systemFolder + "Macromed\\Flash\\flash.ocx";
  TLibrary library(LoadLibraryExA(file.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH));
  using TDllRegisterServer = HRESULT(STDAPICALLTYPE*)();
  auto entry = library ? reinterpret_cast<TDllRegisterServer>(
                             reinterpret_cast<void*>(GetProcAddress(library.Get(), "DllRegisterServer")))
                       : nullptr;
  if (!entry) {
    Fail(status, "\"" + file + "\" cannot be loaded or has no DllRegisterServer");
    return false;
  }
  entry();
  return true;
}

bool TPackageInstall::UpdateRegistry() {
  BeginStep("Update registry...", true);
  // The package's own check made the description's name the saver's; when the installed copy
  // lost it, no entry is written rather than one for another saver's name.
  TIniText ini;
  auto name = ini.LoadFromFile(installFolder + kDescriptionName) ? ini.ReadString("SaverInformation", "SaverName")
                                                                  : std::nullopt;
  if (!name) {
    Fail(status, "the installed saver description cannot be read");
    return false;
  }
  TUninstallEntryResult entry = WriteUninstallEntry(*name, installFolder);
  entryWritten = entry != uerKeyNotCreated;
  if (entry != uerWritten) {
    Fail(status, "the uninstall entry \"" + *name + "\" cannot be written (administrator rights are needed)");
    return false;
  }
  return true;
}

bool TPackageInstall::CreateUninstaller() {
  BeginStep("Create uninstall file...", false);
  try {
    CopyStubImage(installFolder + "Uninstall.exe", false);
    return true;
  } catch (const TFileError& error) {
    Fail(status, error.what());
    return false;
  }
}

bool TPackageInstall::CopyDescriptionToSystem() {
  std::string target = SaverItemPath(systemFolder, saverName, ".ini");
  written.push_back(target);
  if (CopyFileA((installFolder + kDescriptionName).c_str(), target.c_str(), FALSE)) return true;
  Fail("Copy file " + saverName + ".ini", "\"" + target + "\" cannot be written");
  return false;
}

void TPackageInstall::RollBack() {
  for (auto file = written.rbegin(); file != written.rend(); ++file) DeleteFileA(file->c_str());
  if (entryWritten) DeleteUninstallEntry(saverName);
  RemoveEmptyLevels(installFolder, createdFolder);
}

TInstallResult TPackageInstall::Install(const std::string& folder, TSequenceView& sequenceView,
                                        const TUserStep& installUserItems) {
  view = &sequenceView;
  installFolder = IncludeTrailingBackslash(folder);
  systemFolder = GetSystemDir();
  failures.clear();
  written.clear();
  entryWritten = false;
  createdFolder = MakeInstallFolder(installFolder);
  // Over an earlier install the earlier copies are the saver's own too: the ones the new
  // description no longer names go once the new ones are in place.
  std::vector<std::string> earlierFiles = SaverOwnFiles(installFolder);

  bool needed = false;
  try {
    InstallDescription();
    needed = CreateSaverFile();
    if (needed) {
      InstallFlashControl();
      InstallAudioLibrary();
      InstallMedia();
      RegisterFlashControl();
      needed = UpdateRegistry() && CreateUninstaller();
    }
  } catch (const TFileError& error) {
    Fail(status, error.what());
    needed = false;
  }
  if (!needed) {
    RollBack();
    return {false, failures};
  }
  CopyDescriptionToSystem();
  std::vector<std::string> ownFiles = SaverOwnFiles(installFolder);
  for (const std::string& name : earlierFiles)
    if (std::find(ownFiles.begin(), ownFiles.end(), name) == ownFiles.end()) DeleteFileA((installFolder + name).c_str());

  view->FillProgress();
  view->ShowStatus("Install finished.");
  for (TStepFailure& failure : installUserItems(saverName)) failures.push_back(std::move(failure));
  return {true, failures};
}

bool IsFolderPath(std::string_view text) {
  if (text.size() >= MAX_PATH) return false;
  size_t start;
  if (text.size() >= 3 && std::isalpha(static_cast<unsigned char>(text[0])) && text[1] == ':' && text[2] == '\\')
    start = 3;
  else if (text.starts_with("\\\\"))
    start = 2;
  else
    return false;
  bool share = start == 2;
  if (text.back() == '\\') text.remove_suffix(1);
  // Each level between backslashes; a drive root alone has none, a share has at least two.
  int levels = 0;
  while (start < text.size()) {
    size_t end = text.find('\\', start);
    if (end == std::string_view::npos) end = text.size();
    if (!IsPlainFileName(text.substr(start, end - start))) return false;
    start = end + 1;
    ++levels;
  }
  return !share || levels >= 2;
}

std::string InstallFolderFor(std::string_view folderText, std::string_view saverName) {
  return IncludeTrailingBackslash(IncludeTrailingBackslash(folderText) + std::string(saverName));
}

std::string InstallResultText(const TInstallResult& result) {
  if (result.failures.empty()) return "Install Quillora succeed.";
  std::string text = result.installed ? "Quillora installed the screen saver, but these steps failed:\r\n"
                                      : "Quillora did not install the screen saver: a step it needs failed, and "
                                        "everything this installation wrote was removed again.\r\n";
  for (const TStepFailure& failure : result.failures) text += "\r\n" + failure.step + ": " + failure.error;
  return text;
}
