#include "Elevation.h"

#include <windows.h>
#include <shellapi.h>

#include "Handle.h"
#include "UserItems.h"

namespace {

// A system that cannot answer (no elevation before Vista) counts as elevated: there is nothing
// to restart into.
bool ProcessIsElevated() {
  HANDLE raw = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &raw)) return true;
  TKernelHandle token(raw);
  TOKEN_ELEVATION elevation{};
  DWORD size = 0;
  if (!GetTokenInformation(token.Get(), TokenElevation, &elevation, sizeof elevation, &size)) return true;
  return elevation.TokenIsElevated != 0;
}

std::optional<TKernelHandle> RunAsAdministrator(const std::string& program, const std::string& parameters) {
  SHELLEXECUTEINFOA info{};
  info.cbSize = sizeof info;
  info.fMask = SEE_MASK_NOASYNC | SEE_MASK_NOCLOSEPROCESS;
  info.lpVerb = "runas";
  info.lpFile = program.c_str();
  info.lpParameters = parameters.c_str();
  info.nShow = SW_SHOWNORMAL;
  if (!ShellExecuteExA(&info)) return std::nullopt;
  return TKernelHandle(info.hProcess);
}

// The rules the C runtime splits a command line by: backslashes double only before a quote.
std::string QuoteArgument(const std::string& argument) {
  if (!argument.empty() && argument.find_first_of(" \t\"") == std::string::npos) return argument;
  std::string quoted = "\"";
  size_t backslashes = 0;
  for (char c : argument) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    quoted.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
    backslashes = 0;
    quoted += c;
  }
  quoted.append(2 * backslashes, '\\');
  return quoted + "\"";
}

}  // namespace

TElevation SystemElevation() { return {ProcessIsElevated, RunAsAdministrator}; }

std::string JoinArguments(const std::vector<std::string>& arguments) {
  std::string text;
  for (const std::string& argument : arguments) text += (text.empty() ? "" : " ") + QuoteArgument(argument);
  return text;
}

bool RestartElevated(const TElevation& elevation, const std::string& programPath,
                     const std::vector<std::string>& arguments) {
  if (elevation.IsElevated()) return false;
  // The copy runs as whoever approved the prompt: the user's own items are written here, in the
  // account that started the installer, when the copy asks.
  TUserItemsAgent agent;
  std::string parameters = JoinArguments(arguments);
  std::optional<TKernelHandle> process =
      elevation.RunElevated(programPath, parameters + (parameters.empty() ? "" : " ") + UserItemsArgument(agent.Handle()));
  if (!process) return false;
  // Without a process to wait for, the copy's questions go unanswered and it lists them.
  if (*process) agent.ServeUntilEnded(process->Get());
  return true;
}
