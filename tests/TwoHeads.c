/* Stands in for libXinerama.so.1 on the library path of Wine's X11 driver: the display's one
   screen is reported as two heads of equal width side by side, so Wine sees two monitors on
   one virtual display (Xvfb's own Xinerama would put every screen at the origin). */
#include <X11/Xlib.h>
#include <X11/extensions/Xinerama.h>
#include <stdlib.h>

Bool XineramaQueryExtension(Display* display, int* eventBase, int* errorBase) {
  (void)display;
  *eventBase = 0;
  *errorBase = 0;
  return True;
}

Bool XineramaIsActive(Display* display) {
  (void)display;
  return True;
}

/* Freed by the caller with XFree, which is free. */
XineramaScreenInfo* XineramaQueryScreens(Display* display, int* number) {
  int width = DisplayWidth(display, DefaultScreen(display)) / 2;
  int height = DisplayHeight(display, DefaultScreen(display));
  XineramaScreenInfo* heads = calloc(2, sizeof *heads);
  if (!heads) return NULL;
  for (int i = 0; i < 2; ++i) {
    heads[i].screen_number = i;
    heads[i].x_org = (short)(i * width);
    heads[i].width = (short)width;
    heads[i].height = (short)height;
  }
  *number = 2;
  return heads;
}
