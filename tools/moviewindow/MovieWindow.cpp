// moviewindow: shows a movie in a window through the movie control, for looking at it.
#include "MovieProbe.h"
#include "ShockwaveFlash.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>

namespace {

// Global so that HostProc can reach it; it stays null until main has created the control.
std::unique_ptr<TShockwaveFlash> gControl;

LRESULT CALLBACK HostProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_SIZE:
      // WM_SIZE can arrive while there is no control yet, hence the test. The low and high words
      // of lParam are the new client width and height.
      if (gControl) MoveWindow(gControl->Handle(), 0, 0, LOWORD(lParam), HIWORD(lParam), TRUE);
      return 0;
    case WM_DESTROY:
      // Puts WM_QUIT in the queue, which ends the message loop in main.
      PostQuitMessage(0);
      return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fputs("usage: moviewindow MOVIE [WIDTH HEIGHT [SCALEMODE [QUALITY [WINDOWCOLOUR]]]]\n", stderr);
    return 2;
  }
  // A width without a height is ignored: both must be given, or the size is 640 by 480.
  int width = argc > 3 ? std::atoi(argv[2]) : 640, height = argc > 3 ? std::atoi(argv[3]) : 480;
  try {
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = HostProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.lpszClassName = "QuilloraMovieWindow";
    RegisterClassExA(&wc);
    RECT r{0, 0, width, height};
    // Grows the rectangle by frame and title bar, so that the client area gets the requested size.
    // Left and top turn negative, which is why the window size is taken as differences.
    AdjustWindowRect(&r, WS_OVERLAPPEDWINDOW, FALSE);
    HWND window = CreateWindowExA(0, wc.lpszClassName, argv[1], WS_OVERLAPPEDWINDOW, 0, 0, r.right - r.left, r.bottom - r.top,
                                  nullptr, nullptr, wc.hInstance, nullptr);
    if (!window) return 1;
    gControl = std::make_unique<TShockwaveFlash>(window, 0, 0, width, height);
    if (argc > 4) gControl->SetScaleMode(std::atoi(argv[4]));
    if (argc > 5) gControl->SetQuality(std::atoi(argv[5]));
    // Base 0 lets the colour be written in decimal or, with 0x in front, in hexadecimal.
    if (argc > 6) gControl->SetBackgroundColor(int32_t(ColorToFlashColor(uint32_t(std::strtoul(argv[6], nullptr, 0)))));
    gControl->SetMovie(argv[1]);
    gControl->Play();
    ShowWindow(window, SW_SHOW);
    MSG msg;
    // Zero means WM_QUIT and -1 an error; both end the loop.
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
    gControl.reset();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "moviewindow: %s\n", e.what());
    return 1;
  }
  return 0;
}
