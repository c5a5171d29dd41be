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
  TSetSaverResult result = SetAsCurrentSaver(
      *Project, Settings, {ProgramFolder, WorkFolder}, SystemDesktop(), [] { Application().ProcessMessages(); },
      [this](const std::string& question) {
        // The box enables its owner again when it closes; the copies that follow must not.
        bool yes = ShowMessageBox(Handle(), question, "Set As Current Saver",
                                  MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) == IDYES;
        EnableWindow(Handle(), FALSE);
        return yes;
      });
  EnableWindow(Handle(), TRUE);
  if (result.declined) return;
  TSetSaverMessage message = SetSaverMessage(result);
  ShowMessageBox(Handle(), message.text, message.caption, MB_OK | (message.warning ? MB_ICONWARNING : MB_ICONINFORMATION));
}
