#include "FileOpen.h"

#include <fcntl.h>
#include <io.h>
#include <share.h>
#include <sys/stat.h>

namespace {

struct TOpenWay {
  int flags;
  int share;
  const char* mode;
};

// Indexed by TWriteMode. Readers are always let in; exclusive files keep other writers out.
constexpr TOpenWay kOpenWays[] = {
  {_O_WRONLY | _O_CREAT | _O_TRUNC, _SH_DENYNO, "wb"},
  {_O_WRONLY | _O_CREAT | _O_APPEND, _SH_DENYNO, "ab"},
  {_O_WRONLY | _O_CREAT | _O_TRUNC, _SH_DENYWR, "wb"},
  {_O_WRONLY | _O_CREAT | _O_EXCL, _SH_DENYWR, "wb"},
};

}  // namespace

// The C library's narrow names are ANSI, as for the "A" functions; errno tells why an open failed.
std::FILE* OpenForWriting(const std::string& fileName, TWriteMode mode) {
  const TOpenWay& way = kOpenWays[int(mode)];
  int descriptor = _sopen(fileName.c_str(), way.flags | _O_BINARY, way.share, _S_IREAD | _S_IWRITE);
  if (descriptor < 0) return nullptr;
  std::FILE* file = _fdopen(descriptor, way.mode);
  if (!file) _close(descriptor);
  return file;
}
