#pragma once
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Handle.h"

// Writing to the system folder and the machine's uninstall list needs administrator rights. The
// stub's manifest never asks for them, because the same image becomes the saver program; the
// installer and the uninstaller restart themselves elevated instead. The two calls are a seam,
// so the decision can be tested where every process is an administrator.
struct TElevation {
  std::function<bool()> IsElevated;
  // Starts program with the parameters through the "runas" verb; its process (an empty handle
  // when the system gives none), nothing when it did not start.
  std::function<std::optional<TKernelHandle>(const std::string& program, const std::string& parameters)> RunElevated;
};

TElevation SystemElevation();
// The arguments as one command-line text that splits back into the same arguments.
std::string JoinArguments(const std::vector<std::string>& arguments);
// True when an elevated copy ran and this instance should end; meanwhile this instance wrote the
// user's own items when the copy asked. When the restart is refused (the user said no), this
// instance goes on and its failing steps are reported.
bool RestartElevated(const TElevation& elevation, const std::string& programPath,
                     const std::vector<std::string>& arguments);
