#include "unConfig.h"

#include <shellapi.h>

#include "HomePage.h"
#include "StubEntry.h"
#include "Theme.h"

namespace {

using TRow = TControlDef<TfmConfig>;
using F = TfmConfig;

// Rows in tab order; the layout is the designed one, in pixels.
constexpr TRow kControls[] = {
    {TControlKind::Frame, nullptr, nullptr, 16, 48, 241, 297, cfNone, nullptr, nullptr},
    {TControlKind::Frame, nullptr, nullptr, 264, 48, 209, 297, cfNone, nullptr, nullptr},
    {TControlKind::Label, &F::lbMovieSettings, "Movie Settings:", 24, 56, 0, 0, cfBold, nullptr, nullptr},
    {TControlKind::Label, nullptr, "Movie Size:", 32, 84, 0, 0, cfNone, nullptr, nullptr},
    {TControlKind::ComboBox, &F::cobMovieSize, "Original Size\nFull Screen\nExact Fit", 112, 80, 129, 0, cfNone,
     "select movie size", nullptr},
    {TControlKind::Label, nullptr, "Movie Quality:", 32, 116, 0, 0, cfNone, nullptr, nullptr},
    {TControlKind::ComboBox, &F::cobMovieQuality, "Low\nHigh\nMedium", 112, 112, 129, 0, cfNone,
     "select movie quality", nullptr},
    {TControlKind::CheckBox, &F::cbMovieSound, "Enable Movie's Sound", 32, 144, 0, 0, cfChecked,
     "enable or disable movie's sound", nullptr},
    {TControlKind::Label, &F::lbMovieSequence, "Play Movie Sequence:", 24, 176, 0, 0, cfBold, nullptr, nullptr},
    {TControlKind::RadioButton, &F::rbMovieNormalize, "Normalize", 32, 200, 0, 0, cfGroup,
     "normalize playing flash movie", nullptr},
    {TControlKind::RadioButton, &F::rbMovieRandomize, "Randomize", 136, 200, 0, 0, cfNone,
     "randomize playing flash movie", nullptr},
    {TControlKind::Label, &F::lbSoundSequnce, "Play Music Sequence:", 24, 232, 0, 0, cfBold, nullptr, nullptr},
    {TControlKind::RadioButton, &F::rbMusicNormalize, "Normalize", 32, 256, 0, 0, cfGroup | cfChecked,
     "normalize playing music", nullptr},
    {TControlKind::RadioButton, &F::rbMusicRandomize, "Randomize", 136, 256, 0, 0, cfNone, "randomize playing music",
     nullptr},
    {TControlKind::Label, &F::lbExtraSetting, "Extra Setting:", 24, 288, 0, 0, cfBold, nullptr, nullptr},
    {TControlKind::CheckBox, &F::cbShowCursor, "Show Mouse Cursor", 32, 312, 0, 0, cfNone, "show mouse cursor",
     nullptr},
    {TControlKind::Label, &F::lbStopSaver, "Saver Exit Conditions:", 280, 56, 0, 0, cfBold, nullptr, nullptr},
    {TControlKind::CheckBox, &F::cbMouseMove, "Mouse Move", 288, 80, 0, 0, cfChecked,
     "exit screen saver when mouse move", nullptr},
    {TControlKind::CheckBox, &F::cbMouseClick, "Mouse Click", 288, 108, 0, 0, cfChecked,
     "exit screen saver when mouse click", nullptr},
    {TControlKind::CheckBox, &F::cbKeyPress, "Key Press", 288, 136, 0, 0, cfChecked,
     "exit screen saver when key press", nullptr},
    {TControlKind::Label, &F::lbTransparent, "Transparent Settings", 280, 176, 0, 0, cfBold, nullptr, nullptr},
    {TControlKind::CheckBox, &F::cbTransparent, "Enable Movie Transparent", 288, 200, 0, 0, cfNone,
     "enable or disable transparent screensaver", &F::cbTransparentClick},
    {TControlKind::TrackBar, &F::tbTransparent, nullptr, 288, 232, 145, 21, cfDisabled, nullptr, nullptr},
    {TControlKind::Label, &F::lbMovieColor, "Movie Background Color:", 280, 288, 0, 0, cfBold, nullptr, nullptr},
    {TControlKind::RoundShadow, nullptr, nullptr, 291, 315, 49, 19, cfNone, nullptr, nullptr},
    {TControlKind::Swatch, &F::spMovieColor, nullptr, 288, 312, 49, 19, cfNone, nullptr, nullptr},
    {TControlKind::Button, &F::btMovieColor, "Select", 360, 312, 0, 0, cfNone, "selected movie's background color",
     &F::btMovieColorClick},
    {TControlKind::Label, &F::lbWebsite, "Quillora Home", 16, 356, 0, 0, cfLink, nullptr, &F::lbWebsiteClick},
    {TControlKind::Button, &F::btOk, "&OK", 268, 354, 0, 0, cfDefault, nullptr, &F::btOkClick},
    {TControlKind::Button, &F::btCancel, "&Cancel", 388, 354, 0, 0, cfCancel, nullptr, &F::btCancelClick},
};

}  // namespace

// FormCreate: the controls, the settings read from the description file (a missing file
// gives the read defaults; the result is not looked at), and the controls filled from them.
TfmConfig::TfmConfig() {
  CreateForm("Quillora Config", 488, 385, TFormStyle{});
  SetBorderColor(Theme().Border);
  CreateControls(*this, kControls);
  tbTransparent.SetRange(15, 25);
  tbTransparent.SetTrackSteps(1, 2, 1);
  tbTransparent.SetPosition(20);
  lbWebsite.OnMouseEnter = [this] { lbWebsiteMouseEnter(); };
  lbWebsite.OnMouseLeave = [this] { lbWebsiteMouseLeave(); };
  DescriptionFile = GetDescriptionFile();
  EditedSettings.LoadFromFile(DescriptionFile);
  SettingsToControls();
}

void TfmConfig::SettingsToControls() {
  const TSettings& s = EditedSettings;
  cobMovieSize.SetItemIndex(s.MovieSize);
  cobMovieQuality.SetItemIndex(s.MovieQuality);
  rbMovieNormalize.SetChecked(s.MovieSequence);
  rbMovieRandomize.SetChecked(!s.MovieSequence);
  rbMusicNormalize.SetChecked(s.MusicSequence);
  rbMusicRandomize.SetChecked(!s.MusicSequence);
  cbMouseMove.SetChecked(s.ExitMouseMove);
  cbMouseClick.SetChecked(s.ExitMouseClick);
  cbKeyPress.SetChecked(s.ExitKeyPress);
  cbShowCursor.SetChecked(s.ShowCursor);
  spMovieColor.SetColor(s.MovieBackgroundColor);
  cbTransparent.SetChecked(s.EnableTransparent);
  tbTransparent.SetPosition(s.TransparentValue);  // the track bar keeps it within 15..25
  tbTransparent.SetEnabled(cbTransparent.Checked());
}

void TfmConfig::ControlsToSettings() {
  TSettings& s = EditedSettings;
  int size = cobMovieSize.ItemIndex();
  if (size >= 0 && size <= 2) s.MovieSize = static_cast<uint8_t>(size);
  int quality = cobMovieQuality.ItemIndex();
  if (quality >= 0 && quality <= 2) s.MovieQuality = static_cast<uint8_t>(quality);
  s.MovieSequence = rbMovieNormalize.Checked();
  s.MusicSequence = rbMusicNormalize.Checked();
  s.ExitMouseMove = cbMouseMove.Checked();
  s.ExitMouseClick = cbMouseClick.Checked();
  s.ExitKeyPress = cbKeyPress.Checked();
  s.ShowCursor = cbShowCursor.Checked();
  s.MovieBackgroundColor = spMovieColor.Color();
  s.EnableTransparent = cbTransparent.Checked();
  s.TransparentValue = tbTransparent.Position();
}

void TfmConfig::btOkClick() {
  ControlsToSettings();
  EditedSettings.SaveToFile(DescriptionFile);  // a failed write is not reported, by design
  Close();
}

void TfmConfig::btCancelClick() { Close(); }

// The dialog opens with the colour last chosen in it, not with the swatch's colour.
void TfmConfig::btMovieColorClick() {
  if (cdMovieColor.Execute(Handle())) spMovieColor.SetColor(cdMovieColor.Color);
}

void TfmConfig::cbTransparentClick() { tbTransparent.SetEnabled(cbTransparent.Checked()); }

void TfmConfig::lbWebsiteClick() {
  ShellExecuteA(Handle(), "open", kQuilloraHomePage, nullptr, nullptr, SW_SHOWNORMAL);
}

void TfmConfig::lbWebsiteMouseEnter() { lbWebsite.SetFontStyle(false, true); }
void TfmConfig::lbWebsiteMouseLeave() { lbWebsite.SetFontStyle(false, false); }
