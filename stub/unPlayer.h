#pragma once
#include <memory>

#include "Form.h"
#include "PlayFile.h"
#include "Timer.h"
#include "unShow.h"

// The screen saver itself: the show over the primary screen, or in preview mode inside the
// host window that the system gave.
class TfmPlayer : public TForm {
public:
  TfmPlayer();
  ~TfmPlayer() override;

  std::unique_ptr<TPlayFile> PlayFile;
  std::unique_ptr<TShow> ShowCore;
  TTimer tmHost;

protected:
  void FormShow() override;
  bool FormMessage(TMessage& m) override;

private:
  void tmHostTimer();
};

std::string MpegLibraryFolder(const TPlayFile& playFile);
