#pragma once
#include <string>

#include "Control.h"
#include "Dialogs.h"
#include "Form.h"
#include "unSettings.h"

// The installed saver's settings dialog: edits the "Settings" section of the saver's
// description file and writes it back on OK.
class TfmConfig : public TForm {
public:
  TfmConfig();

  TControl lbMovieSettings, cobMovieSize, cobMovieQuality, cbMovieSound;
  TControl lbMovieSequence, rbMovieNormalize, rbMovieRandomize;
  TControl lbSoundSequnce, rbMusicNormalize, rbMusicRandomize;
  TControl lbExtraSetting, cbShowCursor;
  TControl lbStopSaver, cbMouseMove, cbMouseClick, cbKeyPress;
  TControl lbTransparent, cbTransparent, tbTransparent;
  TControl lbMovieColor, spMovieColor, btMovieColor;
  TControl lbWebsite, btOk, btCancel;
  TColorDialog cdMovieColor;

  TSettings EditedSettings{TSettingsFlavour::Stub};
  std::string DescriptionFile;

  void btOkClick();
  void btCancelClick();
  void btMovieColorClick();
  void cbTransparentClick();
  void lbWebsiteClick();
  void lbWebsiteMouseEnter();
  void lbWebsiteMouseLeave();

private:
  void SettingsToControls();
  void ControlsToSettings();
};
