#include "FileKinds.h"

#include "PathUtil.h"
#include "TextUtil.h"

namespace {

struct TExtensionKind {
  const char* extension;
  TAuditionKind kind;
};
constexpr TExtensionKind kAuditionKinds[] = {{".mp3", akMp3}, {".wav", akWav}, {".mid", akMid}};

struct TExtensionTarget {
  const char* extension;
  TCommandLineTarget target;
};
constexpr TExtensionTarget kCommandLineTargets[] = {
    {".mp3", TCommandLineTarget::Music}, {".wav", TCommandLineTarget::Music}, {".mid", TCommandLineTarget::Music},
    {".swf", TCommandLineTarget::Movie}, {".exe", TCommandLineTarget::Movie},
};

}  // namespace

// A file of an unknown kind goes to the player used last (the media player when none was).
TAuditionKind AuditionKindOf(std::string_view fileName, TAuditionKind previous) {
  std::string extension = ExtractFileExt(fileName);
  for (const auto& entry : kAuditionKinds)
    if (SameText(extension, entry.extension)) return entry.kind;
  return previous;
}

TCommandLineTarget CommandLineTargetOf(std::string_view fileName) {
  std::string extension = ExtractFileExt(fileName);
  for (const auto& entry : kCommandLineTargets)
    if (SameText(extension, entry.extension)) return entry.target;
  return TCommandLineTarget::Skip;
}

// A name without a folder part is looked for in the program folder, not in the current one.
std::string CommandLineFileName(std::string_view argument, std::string_view programFolder) {
  if (argument.find_first_of("\\/:") != std::string_view::npos) return std::string(argument);
  return JoinPath(programFolder, argument);
}
