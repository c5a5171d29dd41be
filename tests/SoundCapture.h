#pragma once
// What the programs a test starts play on the sound device. Under the ALSA configuration
// scripts/alsa-capture.conf every stream a process opens is written to a WAV file of its own,
// named after QUILLORA_SOUND_CAPTURE; the test reads them back and listens for the tones its
// movies and music were made of.
#include <map>
#include <set>
#include <string>
#include <vector>

// One stream as far as it has been written: how long it sounded, and how long each tone asked
// for sounded in it.
struct TStreamHeard {
  std::string file;
  bool open = false;  // the program still plays it
  double seconds = 0, loudSeconds = 0;
  std::map<int, double> toneSeconds;
  double Tone(int hz) const {
    auto it = toneSeconds.find(hz);
    return it == toneSeconds.end() ? 0 : it->second;
  }
};

class TSoundCapture {
public:
  // Listens afresh: the streams written so far are deleted.
  TSoundCapture();
  // Later listening only hears streams opened after this. (A stream closed later may still
  // write what it held back, so only new streams tell what happened since.)
  void Mark();
  // Every stream since the mark that wrote something, listened to for the tones.
  std::vector<TStreamHeard> Heard(const std::vector<int>& tones) const;

private:
  std::string firstStream_, folder_;
  std::set<std::string> marked_;
};

// A WAV file of the test movies' tone (44.1 kHz, 16-bit mono) for music.
std::string ToneWave(int hz, int seconds);
