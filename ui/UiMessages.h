#pragma once
#include <windows.h>

// Message numbers of our own, in one place so no two units pick the same one.
constexpr UINT kWmRunQueued = WM_APP + 1;  // the UI queue runs one posted callable
constexpr UINT kWmBuildFinished = 0x0800;  // the build worker has ended; the number is the design's

// First control ID of a form; a control's ID is its row in the form's table plus this base.
constexpr int kFirstControlId = 1000;
