#pragma once
// Test programs run under Wine, but the build and the environment give them Unix paths.
#include <string>

// A Unix path as Windows programs under Wine see it: the Unix root is drive Z:. Other paths
// are returned as they are.
inline std::string WinePath(std::string path) {
  if (path.empty() || path[0] != '/') return path;
  for (char& c : path)
    if (c == '/') c = '\\';
  return "Z:" + path;
}
