#pragma once
#include "Buttons.h"
#include "Form.h"
#include "Statics.h"
#include "Timer.h"

enum class TPlaceholderKind { Player, Preview };

// Stands where the player window will be: a plain window that says the mode
// is not available in this build, so nothing pretends to work.
class TfmPlaceholder : public TForm {
public:
  explicit TfmPlaceholder(TPlaceholderKind kind);

  TLabel lbMessage;
  TButton btClose;
  TTimer tmHost;
  void btCloseClick();
  void tmHostTimer();
};
