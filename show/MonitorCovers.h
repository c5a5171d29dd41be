#pragma once
#include <windows.h>

#include <memory>
#include <optional>
#include <vector>

#include "Window.h"

// Borderless topmost windows in one colour over every monitor but the primary one, which the
// show's own form covers. They never take the activation, so the form keeps the keyboard;
// their input reaches the show's message filter and mouse hook like the form's own.
class TMonitorCovers {
public:
  TMonitorCovers(HWND owner, COLORREF color, std::optional<BYTE> alpha);
  ~TMonitorCovers();
  // Covers the monitors as they are now: made afresh, as monitors may have come, gone or moved.
  void Cover();

private:
  class TCover;
  HWND owner;
  COLORREF color;
  std::optional<BYTE> alpha;
  std::vector<std::unique_ptr<TCover>> covers;
};
