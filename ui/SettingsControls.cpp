/*
 * Copies a settings record into the controls of a settings window and back. Show writes the
 * controls from the record, and Read collects their state into a record the caller already holds,
 * so a setting without a usable control keeps its value there.
 */
#include "SettingsControls.h"

void TSettingsControls::Show(const TSettings& s) const {
  movieSize.SetItemIndex(s.MovieSize);
  movieQuality.SetItemIndex(s.MovieQuality);
  movieNormalize.SetChecked(s.MovieSequence);
  // Both buttons of a pair are set explicitly, one as the opposite of the other; Read then needs
  // only the first of them.
  movieRandomize.SetChecked(!s.MovieSequence);
  musicNormalize.SetChecked(s.MusicSequence);
  musicRandomize.SetChecked(!s.MusicSequence);
  mouseMove.SetChecked(s.ExitMouseMove);
  mouseClick.SetChecked(s.ExitMouseClick);
  keyPress.SetChecked(s.ExitKeyPress);
  showCursor.SetChecked(s.ShowCursor);
  movieColor.SetColor(s.MovieBackgroundColor);
  if (movieSound) movieSound->SetChecked(s.EnableMovieSound);
  transparent.SetChecked(s.EnableTransparent);
  transparentValue.SetPosition(s.TransparentValue);  // the track bar keeps it within its range
}

void TSettingsControls::Read(TSettings& s) const {
  int size = movieSize.ItemIndex();
  // The range is tested before the narrowing cast, since -1 would turn into 255 in a uint8_t.
  if (size >= 0 && size <= 2) s.MovieSize = static_cast<uint8_t>(size);
  int quality = movieQuality.ItemIndex();
  if (quality >= 0 && quality <= 2) s.MovieQuality = static_cast<uint8_t>(quality);
  if (movieSound) s.EnableMovieSound = movieSound->Checked();
  s.MovieSequence = movieNormalize.Checked();
  s.MusicSequence = musicNormalize.Checked();
  s.ExitMouseMove = mouseMove.Checked();
  s.ExitMouseClick = mouseClick.Checked();
  s.ExitKeyPress = keyPress.Checked();
  s.ShowCursor = showCursor.Checked();
  s.MovieBackgroundColor = movieColor.Color();
  s.EnableTransparent = transparent.Checked();
  s.TransparentValue = transparentValue.Position();
}
