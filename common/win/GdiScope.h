#pragma once
#include <windows.h>

// Scopes of device contexts and selected objects: each releases on every exit path what its
// constructor took. Declare a GDI object before the TSelectObject that selects it, so it is
// deselected before it is deleted.

// BeginPaint/EndPaint inside WM_PAINT.
class TPaintDc {
public:
  explicit TPaintDc(HWND hwnd) : hwnd(hwnd), dc(BeginPaint(hwnd, &ps)) {}
  ~TPaintDc() { EndPaint(hwnd, &ps); }
  TPaintDc(const TPaintDc&) = delete;
  TPaintDc& operator=(const TPaintDc&) = delete;
  HDC Get() const { return dc; }
  const RECT& Dirty() const { return ps.rcPaint; }

private:
  HWND hwnd;
  PAINTSTRUCT ps{};
  HDC dc;
};

// GetDC (client area) or GetWindowDC (whole window), released with ReleaseDC.
class TWindowDc {
public:
  enum TArea { Client, Whole };
  explicit TWindowDc(HWND hwnd, TArea area = Client)
      : hwnd(hwnd), dc(area == Client ? GetDC(hwnd) : GetWindowDC(hwnd)) {}
  ~TWindowDc() {
    if (dc) ReleaseDC(hwnd, dc);
  }
  TWindowDc(const TWindowDc&) = delete;
  TWindowDc& operator=(const TWindowDc&) = delete;
  HDC Get() const { return dc; }

private:
  HWND hwnd;
  HDC dc;
};

// Selects a GDI object into a DC for one scope and restores the previous one.
class TSelectObject {
public:
  TSelectObject(HDC dc, HGDIOBJ object) : dc(dc), old(SelectObject(dc, object)) {}
  ~TSelectObject() { SelectObject(dc, old); }
  TSelectObject(const TSelectObject&) = delete;
  TSelectObject& operator=(const TSelectObject&) = delete;

private:
  HDC dc;
  HGDIOBJ old;
};

// A clipping region selected for one scope; the DC's clipping is cleared again at the end.
class TSelectClip {
public:
  TSelectClip(HDC dc, HRGN region) : dc(dc) { SelectClipRgn(dc, region); }
  ~TSelectClip() { SelectClipRgn(dc, nullptr); }
  TSelectClip(const TSelectClip&) = delete;
  TSelectClip& operator=(const TSelectClip&) = delete;

private:
  HDC dc;
};
