#include "FileError.h"

#include <cerrno>
#include <cstring>

// Names what was being done, to which file, and the C library's reason when it left one.
void RaiseFileError(const std::string& action, const std::string& fileName) {
  std::string message = action + " \"" + fileName + "\"";
  if (errno != 0) message += ": " + std::string(std::strerror(errno));
  throw TFileError(message);
}
