/*
 * Writes and removes a saver's per-user items, either in this process or by asking an agent window
 * in another one. The asking side sends the request and the saver name as WM_COPYDATA; the agent
 * runs the same local functions and replies with a bit mask of failed steps. Both sides read the
 * mask through one table, so its order is part of the protocol.
 */
#include "UserItems.h"

#include <cstdint>
#include <iterator>

#include "CurrentSaver.h"
#include "FileError.h"
#include "Folders.h"
#include "SaverPath.h"
#include "Shortcut.h"
#include "SystemError.h"
#include "TextUtil.h"

namespace {

constexpr char kArgumentPrefix[] = "/user-items:";
// Sent in dwData. Zero is no request, so a message with that field left at zero is turned down.
enum TRequest : ULONG_PTR { rqInstall = 1, rqRemove = 2 };
// The agent's answer: this bit, and one more bit per failed step of the table below.
constexpr LRESULT kAnswered = 1;
// Index k is bit 2 << k of the answer: a failed shortcut creation (k = 1) sets 4, so the reply is
// 1 | 4 = 5.
constexpr const char* kUserSteps[] = {"Make it the current screen saver", "Create the desktop shortcut",
                                      "Clear the current screen saver", "Delete shortcut link"};
// Long enough for the shell to write a shortcut on a slow machine; the copy does not hang forever.
constexpr UINT kAnswerTimeoutMs = 60000;

// Turns an exception into a list entry so that the next step still runs.
void Attempt(std::vector<TStepFailure>& failures, const char* step, const std::function<void()>& action) {
  try {
    action();
  } catch (const std::exception& error) {
    failures.push_back({step, error.what()});
  }
}

bool FileThere(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// Each is tried whatever became of the other; the saver works without them.
std::vector<TStepFailure> InstallLocally(const std::string& saverName) {
  std::vector<TStepFailure> failures;
  Attempt(failures, kUserSteps[0], [&] {
    MakeCurrentScreenSaver(saverName);
    ActivateScreenSaver();
  });
  Attempt(failures, kUserSteps[1], [&] {
    CreateSaverShortcut(saverName);
    // The desktop file itself decides whether the step succeeded.
    std::string link = SaverItemPath(GetDesktopDir(), saverName, ".lnk");
    if (!FileThere(link)) throw TFileError("\"" + link + "\" cannot be written");
  });
  return failures;
}

std::vector<TStepFailure> RemoveLocally(const std::string& saverName) {
  std::vector<TStepFailure> failures;
  Attempt(failures, kUserSteps[2], [&] {
    if (IsCurrentScreenSaver(saverName) && !ClearCurrentScreenSaver())
      throw TFileError("the setting cannot be written");
  });
  Attempt(failures, kUserSteps[3], [&] {
    std::string link = SaverItemPath(GetDesktopDir(), saverName, ".lnk");
    if (DeleteFileA(link.c_str())) return;
    // Read at once, before building the text can overwrite it. A shortcut already gone counts as
    // removed.
    DWORD code = GetLastError();
    if (code != ERROR_FILE_NOT_FOUND) throw TFileError("\"" + link + "\" cannot be deleted. " + SystemErrorText(code));
  });
  return failures;
}

LRESULT AnswerOf(const std::vector<TStepFailure>& failures) {
  LRESULT answer = kAnswered;
  for (const TStepFailure& failure : failures)
    for (size_t k = 0; k < std::size(kUserSteps); ++k)
      if (failure.step == kUserSteps[k]) answer |= LRESULT(2) << k;
  return answer;
}

// The call blocks until the agent replies, so the pointer to the name stays valid meanwhile. The
// name travels with its length and no terminator. A timeout and a reply without kAnswered give the
// same single failure.
std::vector<TStepFailure> Ask(HWND agent, TRequest request, const std::string& saverName) {
  COPYDATASTRUCT data{request, DWORD(saverName.size()), const_cast<char*>(saverName.data())};
  DWORD_PTR answer = 0;
  if (!SendMessageTimeoutA(agent, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data), SMTO_ABORTIFHUNG,
                           kAnswerTimeoutMs, &answer) ||
      !(answer & kAnswered))
    return {{request == rqInstall ? "Write the user's settings" : "Remove the user's settings",
             "the installer that asked for administrator rights did not answer"}};
  std::vector<TStepFailure> failures;
  for (size_t k = 0; k < std::size(kUserSteps); ++k)
    if (answer & (DWORD_PTR(2) << k)) failures.push_back({kUserSteps[k], "it failed in the account that started the installer"});
  return failures;
}

}  // namespace

TUserItems LocalUserItems() { return {InstallLocally, RemoveLocally}; }

TUserItems AgentUserItems(HWND agent) {
  return {[agent](const std::string& name) { return Ask(agent, rqInstall, name); },
          [agent](const std::string& name) { return Ask(agent, rqRemove, name); }};
}

std::string UserItemsArgument(HWND agent) {
  return kArgumentPrefix + IntToStr(static_cast<long long>(reinterpret_cast<uintptr_t>(agent)));
}

HWND ParseUserItemsArgument(const std::string& argument) {
  if (!argument.starts_with(kArgumentPrefix)) return nullptr;
  // sizeof counts the terminating zero: 13 - 1 = 12 characters are skipped.
  auto value = ParseInteger(std::string_view(argument).substr(sizeof kArgumentPrefix - 1));
  if (!value || *value <= 0) return nullptr;
  return reinterpret_cast<HWND>(static_cast<uintptr_t>(*value));
}

// The handler holds this, so the agent must stay at its address while its window exists.
TUserItemsAgent::TUserItemsAgent() : window([this](TMessage& m) { return HandleMessage(m); }) { window.Create(); }

// The request comes from another process: only a saver name that passes the name check is used.
bool TUserItemsAgent::HandleMessage(TMessage& m) {
  if (m.msg != WM_COPYDATA) return false;
  const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(m.lParam);
  // Returning without setting m.result leaves kAnswered out, which the sender reports as no
  // answer.
  if (!data || !data->lpData || data->cbData > MAX_PATH) return true;
  std::string name(static_cast<const char*>(data->lpData), data->cbData);
  if (!IsSaverName(name) || (data->dwData != rqInstall && data->dwData != rqRemove)) return true;
  m.result = AnswerOf(data->dwData == rqInstall ? InstallLocally(name) : RemoveLocally(name));
  return true;
}

void TUserItemsAgent::ServeUntilEnded(HANDLE process) {
  for (;;) {
    // WAIT_OBJECT_0 means the process has ended, the next value that input is waiting; a failed
    // wait also ends the loop. The queue is emptied each time because a new wait looks for newly
    // arrived input.
    DWORD wait = MsgWaitForMultipleObjects(1, &process, FALSE, INFINITE, QS_ALLINPUT);
    if (wait != WAIT_OBJECT_0 + 1) return;
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
  }
}
