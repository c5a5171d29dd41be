#pragma once
#include "Bars.h"
#include "Buttons.h"
#include "Fields.h"
#include "Statics.h"
#include "unSettings.h"

// The controls that show the saver settings, in the settings windows of both programs. The
// stub's window has no movie-sound setting: its movieSound is null.
struct TSettingsControls {
  TComboBox& movieSize;
  TComboBox& movieQuality;
  TCheckBox* movieSound;
  TRadioButton& movieNormalize;
  TRadioButton& movieRandomize;
  TRadioButton& musicNormalize;
  TRadioButton& musicRandomize;
  TCheckBox& mouseMove;
  TCheckBox& mouseClick;
  TCheckBox& keyPress;
  TCheckBox& showCursor;
  TSwatch& movieColor;
  TCheckBox& transparent;
  TTrackBar& transparentValue;

  void Show(const TSettings& s) const;
  // A drop-down list with no valid choice leaves its setting as it was.
  void Read(TSettings& s) const;
};
