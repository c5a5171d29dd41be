#pragma once
#include <windows.h>

#include <string>
#include <vector>

#include "Installation.h"
#include "Window.h"

// The saver's items in the account of the user who started the installer: the current screen
// saver and the desktop shortcut. The elevated copy may run as another account (whoever approved
// the prompt), so after a restart the first instance writes and removes them on its behalf.
struct TUserItems {
  TUserStep Install;
  // Clears the current-saver setting when it names the saver and deletes its shortcut; asked
  // while the saver program still exists, as the setting holds its 8.3 path.
  TUserStep Remove;
};

// This process writes them.
TUserItems LocalUserItems();
// The first instance's agent window writes them; its answer lists what failed there.
TUserItems AgentUserItems(HWND agent);

// The argument that hands the agent window to the elevated copy, and its reading: the window, or
// none when the text is no such argument.
std::string UserItemsArgument(HWND agent);
HWND ParseUserItemsArgument(const std::string& argument);

// The first instance's side: a message-only window that does what the elevated copy asks, for a
// saver name that passes the name check, until that copy ends.
class TUserItemsAgent {
public:
  TUserItemsAgent();
  HWND Handle() const { return window.Handle(); }
  // Answers requests until the process ends.
  void ServeUntilEnded(HANDLE process);

private:
  bool HandleMessage(TMessage& m);
  TMessageWindow window;
};
