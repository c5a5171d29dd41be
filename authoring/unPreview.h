#pragma once
#include <windows.h>

#include <memory>
#include <string>

#include "Form.h"
#include "SaverProject.h"
#include "unShow.h"

// The author's preview: the saver's show over the whole screen, made from the project as it
// stands, with its music and exit conditions. Movies and music play in list order, a failing
// track is tried again on its turn, the movie sees every message, Escape always closes, and
// closing ends only the modal loop. Nothing is told to the system about screen savers.
class TfmPreview : public TForm {
public:
  // The project's settings must be set; the MPEG library is taken from the program folder.
  TfmPreview(HWND owner, const TSaverProject& project, const std::string& programFolder);
  ~TfmPreview() override;

  std::unique_ptr<TShow> ShowCore;

protected:
  void FormShow() override;
  bool FormMessage(TMessage& m) override;
};
