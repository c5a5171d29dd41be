/*
 * Drives one file through MCI command messages. Open stores the device id that the other commands
 * are sent to, and an id of 0 means nothing is open. Failures reach the caller as
 * TMediaPlayerError through Check, except in the destructor. Play returns while the sound is still
 * running, so callers poll Mode or Position to learn how far it has got.
 */
#include "MediaPlayer.h"

#include <mmsystem.h>

namespace {

void Check(MCIERROR error) {
  if (error == 0) return;
  char text[256] = {};
  if (!mciGetErrorStringA(error, text, sizeof text) || !text[0])
    throw TMediaPlayerError("MCI error " + std::to_string(error), error);
  throw TMediaPlayerError(text, error);
}

// Errors of the wave and MIDI devices and their drivers, as opposed to the file's.
constexpr MCIERROR kDeviceErrors[] = {
    MCIERR_HARDWARE,           MCIERR_DEVICE_OPEN,         MCIERR_CANNOT_LOAD_DRIVER,     MCIERR_DEVICE_NOT_READY,
    MCIERR_DEVICE_LOCKED,      MCIERR_DEVICE_NOT_INSTALLED, MCIERR_WAVE_OUTPUTSINUSE,     MCIERR_WAVE_SETOUTPUTINUSE,
    MCIERR_WAVE_OUTPUTSUNSUITABLE, MCIERR_WAVE_SETOUTPUTUNSUITABLE, MCIERR_SEQ_PORT_INUSE, MCIERR_SEQ_PORT_NONEXISTENT,
    MCIERR_SEQ_PORT_MAPNODEVICE, MCIERR_SEQ_PORT_MISCERROR, MCIERR_SEQ_NOMIDIPRESENT,
};

// Indexed by TMPModes, so the order must match both that enum and MCI's mode numbers:
// MCI_MODE_PLAY is two above MCI_MODE_NOT_READY and gives "playing".
constexpr const char* kModeTexts[] = {"not ready", "stopped", "playing", "recording", "seeking", "paused", "open"};

}  // namespace

bool TMediaPlayerError::DeviceFailed() const {
  for (MCIERROR device : kDeviceErrors)
    if (Code == device) return true;
  return false;
}

TMediaPlayer::~TMediaPlayer() {
  MCI_GENERIC_PARMS close{};
  // The result is dropped because an exception leaving a destructor would end the program.
  if (device) mciSendCommandA(device, MCI_CLOSE, MCI_WAIT, DWORD_PTR(&close));
}

// The device follows from the file's extension (waveaudio, sequencer); positions are in ms.
void TMediaPlayer::Open() {
  if (device) Close();
  MCI_OPEN_PARMSA open{};
  open.lpstrElementName = FileName.c_str();
  Check(mciSendCommandA(0, MCI_OPEN, MCI_OPEN_ELEMENT | MCI_WAIT, DWORD_PTR(&open)));
  // Stored before the time format is set, so that Close has an id to work on if that step fails.
  device = open.wDeviceID;
  MCI_SET_PARMS set{};
  set.dwTimeFormat = MCI_FORMAT_MILLISECONDS;
  MCIERROR error = mciSendCommandA(device, MCI_SET, MCI_SET_TIME_FORMAT | MCI_WAIT, DWORD_PTR(&set));
  if (error) {
    Close();
    Check(error);
  }
}

// Starts playing without waiting; a file that has played to its end starts again.
void TMediaPlayer::Play() {
  // The code is never 0, so Check throws here and nothing below runs without a device.
  if (!device) Check(MCIERR_INVALID_DEVICE_ID);
  // At 400 of 400 ms it rewinds, at 399 it plays on; a length of 0 skips the seek.
  if (Length() > 0 && Position() >= Length()) {
    MCI_SEEK_PARMS seek{};
    Check(mciSendCommandA(device, MCI_SEEK, MCI_SEEK_TO_START | MCI_WAIT, DWORD_PTR(&seek)));
  }
  MCI_PLAY_PARMS play{};
  Check(mciSendCommandA(device, MCI_PLAY, 0, DWORD_PTR(&play)));
}

void TMediaPlayer::Stop() {
  if (!device) Check(MCIERR_INVALID_DEVICE_ID);
  MCI_GENERIC_PARMS stop{};
  Check(mciSendCommandA(device, MCI_STOP, MCI_WAIT, DWORD_PTR(&stop)));
}

void TMediaPlayer::Close() {
  if (!device) return;
  UINT closing = device;
  // Cleared before the command, so even a failed close leaves the player not open and the
  // destructor sends no second one.
  device = 0;
  MCI_GENERIC_PARMS close{};
  Check(mciSendCommandA(closing, MCI_CLOSE, MCI_WAIT, DWORD_PTR(&close)));
}

DWORD_PTR TMediaPlayer::Status(DWORD item) const {
  if (!device) Check(MCIERR_INVALID_DEVICE_ID);
  MCI_STATUS_PARMS status{};
  status.dwItem = item;
  Check(mciSendCommandA(device, MCI_STATUS, MCI_STATUS_ITEM | MCI_WAIT, DWORD_PTR(&status)));
  return status.dwReturn;
}

TMPModes TMediaPlayer::Mode() const {
  DWORD_PTR mode = Status(MCI_STATUS_MODE);
  // A number outside the known modes would index past kModeTexts.
  if (mode < MCI_MODE_NOT_READY || mode > MCI_MODE_OPEN) return TMPModes::mpNotReady;
  return TMPModes(mode - MCI_MODE_NOT_READY);
}

std::string TMediaPlayer::ModeText() const {
  if (!device) return "not open";
  return kModeTexts[int(Mode())];
}

int TMediaPlayer::Position() const { return int(Status(MCI_STATUS_POSITION)); }

int TMediaPlayer::Length() const { return int(Status(MCI_STATUS_LENGTH)); }
