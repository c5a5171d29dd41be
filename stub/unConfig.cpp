/*
 * Builds the settings dialog from a table of control rows and moves values between the saver's
 * description file, a settings object and the controls. The constructor loads the file into
 * EditedSettings and shows it; from then on the user changes just the controls. OK reads them back
 * into EditedSettings and saves it to the same file, while Cancel closes without reading or
 * writing. Both directions go through ShownSettings, so loading and saving use the same set of
 * controls.
 */
#include "unConfig.h"

#include <shellapi.h>

#include "HomePage.h"
#include "StubContext.h"
#include "Theme.h"

namespace {

using TRow = TControlDef<TfmConfig>;
using F = TfmConfig;

// Rows in tab order; the layout is the designed one, in pixels.
constexpr TRow kControls[] = {
    {.control = Unnamed<TFrameShape>, .left = 16, .top = 48, .width = 241, .height = 297},
    {.control = Unnamed<TFrameShape>, .left = 264, .top = 48, .width = 209, .height = 297},
    {.control = Member<&F::lbMovieSettings>, .caption = "Movie Settings:", .left = 24, .top = 56, .flags = cfBold},
    {.control = Unnamed<TLabel>, .caption = "Movie Size:", .left = 32, .top = 84},
    {.control = Member<&F::cobMovieSize>, .caption = "Original Size\nFull Screen\nExact Fit", .left = 112, .top = 80,
     .width = 129, .hint = "select movie size"},
    {.control = Unnamed<TLabel>, .caption = "Movie Quality:", .left = 32, .top = 116},
    {.control = Member<&F::cobMovieQuality>, .caption = "Low\nHigh\nMedium", .left = 112, .top = 112, .width = 129,
     .hint = "select movie quality"},
    {.control = Member<&F::cbMovieSound>, .caption = "Enable Movie's Sound", .left = 32, .top = 144, .flags = cfChecked,
     .hint = "enable or disable movie's sound"},
    {.control = Member<&F::lbMovieSequence>, .caption = "Play Movie Sequence:", .left = 24, .top = 176, .flags = cfBold},
    {.control = Member<&F::rbMovieNormalize>, .caption = "Normalize", .left = 32, .top = 200, .flags = cfGroup,
     .hint = "normalize playing flash movie"},
    {.control = Member<&F::rbMovieRandomize>, .caption = "Randomize", .left = 136, .top = 200,
     .hint = "randomize playing flash movie"},
    {.control = Member<&F::lbSoundSequnce>, .caption = "Play Music Sequence:", .left = 24, .top = 232, .flags = cfBold},
    {.control = Member<&F::rbMusicNormalize>, .caption = "Normalize", .left = 32, .top = 256, .flags = cfGroup | cfChecked,
     .hint = "normalize playing music"},
    {.control = Member<&F::rbMusicRandomize>, .caption = "Randomize", .left = 136, .top = 256,
     .hint = "randomize playing music"},
    {.control = Member<&F::lbExtraSetting>, .caption = "Extra Setting:", .left = 24, .top = 288, .flags = cfBold},
    {.control = Member<&F::cbShowCursor>, .caption = "Show Mouse Cursor", .left = 32, .top = 312,
     .hint = "show mouse cursor"},
    {.control = Member<&F::lbStopSaver>, .caption = "Saver Exit Conditions:", .left = 280, .top = 56, .flags = cfBold},
    {.control = Member<&F::cbMouseMove>, .caption = "Mouse Move", .left = 288, .top = 80, .flags = cfChecked,
     .hint = "exit screen saver when mouse move"},
    {.control = Member<&F::cbMouseClick>, .caption = "Mouse Click", .left = 288, .top = 108, .flags = cfChecked,
     .hint = "exit screen saver when mouse click"},
    {.control = Member<&F::cbKeyPress>, .caption = "Key Press", .left = 288, .top = 136, .flags = cfChecked,
     .hint = "exit screen saver when key press"},
    {.control = Member<&F::lbTransparent>, .caption = "Transparent Settings", .left = 280, .top = 176, .flags = cfBold},
    {.control = Member<&F::cbTransparent>, .caption = "Enable Movie Transparent", .left = 288, .top = 200,
     .hint = "enable or disable transparent screensaver", .handler = &F::cbTransparentClick},
    {.control = Member<&F::tbTransparent>, .left = 288, .top = 232, .width = 145, .height = 21, .flags = cfDisabled},
    {.control = Member<&F::lbMovieColor>, .caption = "Movie Background Color:", .left = 280, .top = 288, .flags = cfBold},
    {.control = Unnamed<TShadowShape>, .left = 291, .top = 315, .width = 49, .height = 19},
    {.control = Member<&F::spMovieColor>, .left = 288, .top = 312, .width = 49, .height = 19},
    {.control = Member<&F::btMovieColor>, .caption = "Select", .left = 360, .top = 312,
     .hint = "selected movie's background color", .handler = &F::btMovieColorClick},
    {.control = Member<&F::lbWebsite>, .caption = "Quillora Home", .left = 16, .top = 356, .handler = &F::lbWebsiteClick},
    {.control = Member<&F::btOk>, .caption = "&OK", .left = 268, .top = 354, .flags = cfDefault, .handler = &F::btOkClick},
    {.control = Member<&F::btCancel>, .caption = "&Cancel", .left = 388, .top = 354, .flags = cfCancel,
     .handler = &F::btCancelClick},
};

}  // namespace

// FormCreate: the controls, the settings read from the description file (a missing file
// gives the read defaults; the result is not looked at), and the controls filled from them.
TfmConfig::TfmConfig() {
  CreateForm("Quillora Config", 488, 385, TFormStyle{});
  SetBorderColor(Theme().Border);
  // The rows become controls here, before the lines below set ranges, hover handlers and values on
  // them.
  CreateControls(*this, kControls);
  // The bar runs from 15 to 25 and starts in the middle at 20. This comes before the settings are
  // shown, so that a loaded value meets the final range and is not overwritten by the starting
  // position.
  tbTransparent.SetRange(15, 25);
  tbTransparent.SetSteps(1, 2, 1);
  tbTransparent.SetPosition(20);
  // A table row carries a single handler, which the link uses for its click, so the hover handlers
  // are attached by hand. They hold this and must not outlive the form.
  lbWebsite.OnMouseEnter = [this] { lbWebsiteMouseEnter(); };
  lbWebsite.OnMouseLeave = [this] { lbWebsiteMouseLeave(); };
  // Kept in a member because OK writes to the same path that was read here.
  DescriptionFile = GetDescriptionFile();
  EditedSettings.LoadFromFile(DescriptionFile);
  SettingsToControls();
}

// Fills the controls from EditedSettings. It runs once, at the end of the constructor, when the
// controls exist and the file has been read.
void TfmConfig::SettingsToControls() {
  ShownSettings().Show(EditedSettings);
  // The loaded settings may have switched transparency on, while the table creates the track bar
  // disabled; its state has to be worked out again.
  UpdateControls();
}

// The track bar is usable only while transparency is on.
void TfmConfig::UpdateControls() { tbTransparent.SetEnabled(cbTransparent.Checked()); }

// The way back, used by OK alone: until then EditedSettings keeps what was loaded, whatever the
// user has changed on screen.
void TfmConfig::ControlsToSettings() { ShownSettings().Read(EditedSettings); }

// Names the controls by position, so the order must match the members of TSettingsControls;
// swapping two of the same type would still compile and exchange their settings. The third place
// is null, as this form passes no control there.
TSettingsControls TfmConfig::ShownSettings() {
  return {cobMovieSize,     cobMovieQuality,  nullptr,     rbMovieNormalize, rbMovieRandomize,
          rbMusicNormalize, rbMusicRandomize, cbMouseMove, cbMouseClick,     cbKeyPress,
          cbShowCursor,     spMovieColor,     cbTransparent, tbTransparent};
}

void TfmConfig::btOkClick() {
  // The controls must be read before saving, or the file would get the loaded values back.
  ControlsToSettings();
  EditedSettings.SaveToFile(DescriptionFile);  // a failed write is not reported, by design
  Close();
}

// Nothing needs undoing, because the controls have not been copied into EditedSettings.
void TfmConfig::btCancelClick() { Close(); }

// The dialog opens with the colour last chosen in it, not with the swatch's colour.
void TfmConfig::btMovieColorClick() {
  // A cancelled colour dialog leaves the swatch as it was. The new colour reaches the file only
  // with OK, since the swatch is one of the controls that ShownSettings hands over.
  if (cdMovieColor.Execute(Handle())) spMovieColor.SetColor(cdMovieColor.Color);
}

// Follows the user's click at once, through the same rule that is applied after loading.
void TfmConfig::cbTransparentClick() { UpdateControls(); }

void TfmConfig::lbWebsiteClick() {
  // The result is not looked at: when no browser opens, the dialog simply carries on.
  ShellExecuteA(Handle(), "open", kQuilloraHomePage, nullptr, nullptr, SW_SHOWNORMAL);
}

// Only the second style flag changes, and leaving the link must set it back, or the hover look
// would stay.
void TfmConfig::lbWebsiteMouseEnter() { lbWebsite.SetFontStyle(false, true); }
void TfmConfig::lbWebsiteMouseLeave() { lbWebsite.SetFontStyle(false, false); }
