/*
 * Declares a settings dialog that owns its controls, the settings being edited and the path they
 * came from. The constructor loads and shows them, and OK reads the controls back and saves.
 */
#pragma once
#include <string>

#include "Bars.h"
#include "Buttons.h"
#include "Dialogs.h"
#include "Fields.h"
#include "Form.h"
#include "SettingsControls.h"
#include "Statics.h"
#include "unSettings.h"

// The installed saver's settings dialog: edits the "Settings" section of the saver's
// description file and writes it back on OK.
class TfmConfig : public TForm {
public:
  TfmConfig();

  // The controls and click handlers are public because the control table, which lies outside the
  // class, takes pointers to them.
  TLabel lbMovieSettings;
  TComboBox cobMovieSize, cobMovieQuality;
  TCheckBox cbMovieSound;
  TLabel lbMovieSequence;
  TRadioButton rbMovieNormalize, rbMovieRandomize;
  TLabel lbSoundSequnce;
  TRadioButton rbMusicNormalize, rbMusicRandomize;
  TLabel lbExtraSetting;
  TCheckBox cbShowCursor;
  TLabel lbStopSaver;
  TCheckBox cbMouseMove, cbMouseClick, cbKeyPress;
  TLabel lbTransparent;
  TCheckBox cbTransparent;
  TTrackBar tbTransparent;
  TLabel lbMovieColor;
  TSwatch spMovieColor;
  TButton btMovieColor;
  TLinkLabel lbWebsite;
  TButton btOk, btCancel;
  TColorDialog cdMovieColor;

  // Matches the controls after loading and again after OK; in between it lags behind the user's
  // changes.
  TSettings EditedSettings{TSettingsFlavour::Stub};
  std::string DescriptionFile;

  void btOkClick();
  void btCancelClick();
  void btMovieColorClick();
  void cbTransparentClick();
  void lbWebsiteClick();
  void lbWebsiteMouseEnter();
  void lbWebsiteMouseLeave();

protected:
  void UpdateControls() override;

private:
  void SettingsToControls();
  void ControlsToSettings();
  // Built afresh for each load or save.
  TSettingsControls ShownSettings();
};
