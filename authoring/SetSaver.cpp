// The Build page's Set As Current Saver command.
#include "unMain.h"

#include "Application.h"
#include "SetAsCurrentSaver.h"

// The window repaints between the groups of copies but takes no input until the end, so the
// command cannot start again half-way.
void TfmMain::btSetSaverClick() {
  if (Building) return;
  ControlsToProject();
  if (!CheckProject(false)) return;
  EnableWindow(Handle(), FALSE);
  TSetSaverResult result = SetAsCurrentSaver(*Project, Settings, {ProgramFolder, WorkFolder}, SystemDesktop(),
                                             [] { Application().ProcessMessages(); });
  EnableWindow(Handle(), TRUE);
  TSetSaverMessage message = SetSaverMessage(result);
  ShowMessageBox(Handle(), message.text, message.caption, MB_OK | (message.warning ? MB_ICONWARNING : MB_ICONINFORMATION));
}
