/*
 * Wraps the system's track bar and progress bar, which hold position and range themselves: the
 * methods send messages and keep no copy. The track bar leaves layout and input to its class and
 * replaces the drawing of two parts when the parent hands on its custom draw notification. The
 * progress bar is painted whole, with the percentage worked out anew from the control at each
 * paint.
 */
#include "Bars.h"

#include <commctrl.h>

#include <algorithm>

#include "GdiScope.h"
#include "Skin.h"
#include "Theme.h"

TControlClass TTrackBar::Class() const {
  // TBS_FIXEDLENGTH is what lets DpiChanged set the thumb's length.
  return {TRACKBAR_CLASSA, TBS_HORZ | TBS_AUTOTICKS | TBS_BOTTOM | TBS_FIXEDLENGTH | WS_TABSTOP | WS_GROUP, 0,
          {150, 21}};
}

// A short thumb leaves room below it for the ticks within the height, at any density.
void TTrackBar::Created(const std::string&) { DpiChanged(); }

void TTrackBar::DpiChanged() {
  int height = Bounds().bottom - Bounds().top;
  // A height of 21 gives a thumb of 21 / 2 + 2 = 12 pixels; very low bars stop at 8.
  SendMessageA(Handle(), TBM_SETTHUMBLENGTH, std::max(height / 2 + 2, 8), 0);
}

int TTrackBar::Position() const { return static_cast<int>(SendMessageA(Handle(), TBM_GETPOS, 0, 0)); }
// TBM_SETPOS sends the parent no scroll message, so setting the position from code doesn't raise
// OnChange.
void TTrackBar::SetPosition(int position) { SendMessageA(Handle(), TBM_SETPOS, TRUE, position); }

void TTrackBar::SetRange(int minimum, int maximum) {
  // Redrawing waits for the second message, so the bar isn't drawn with one new and one old limit.
  SendMessageA(Handle(), TBM_SETRANGEMIN, FALSE, minimum);
  SendMessageA(Handle(), TBM_SETRANGEMAX, TRUE, maximum);
}

void TTrackBar::SetSteps(int lineSize, int pageSize, int tickFrequency) {
  SendMessageA(Handle(), TBM_SETLINESIZE, 0, lineSize);
  SendMessageA(Handle(), TBM_SETPAGESIZE, 0, pageSize);
  SendMessageA(Handle(), TBM_SETTICFREQ, tickFrequency, 0);
}

void TTrackBar::HandleScroll() {
  if (OnChange) OnChange();
}

// Drawn through custom draw: the class keeps its layout and hit testing, we only paint the
// channel and the thumb in the theme's colours.
bool TTrackBar::HandleNotify(NMHDR* header, LRESULT& result) {
  if (header->code != static_cast<UINT>(NM_CUSTOMDRAW)) return false;
  auto* cd = reinterpret_cast<NMCUSTOMDRAW*>(header);
  result = CDRF_DODEFAULT;
  if (cd->dwDrawStage == CDDS_PREPAINT) {
    // Without this answer the control sends no item stages, and the two branches below would not
    // run.
    result = CDRF_NOTIFYITEMDRAW;
  } else if (cd->dwDrawStage == CDDS_ITEMPREPAINT && cd->dwItemSpec == TBCD_CHANNEL) {
    SkinTrackChannel(cd->hdc, cd->rc, Enabled(), Dpi());
    result = CDRF_SKIPDEFAULT;
  } else if (cd->dwDrawStage == CDDS_ITEMPREPAINT && cd->dwItemSpec == TBCD_THUMB) {
    // The default thumb is skipped, so its whole rectangle, including the piece of channel under
    // it, is filled before the thumb is drawn.
    SkinFill(cd->hdc, cd->rc, Theme().Face);
    SkinTrackThumb(cd->hdc, cd->rc, cd->uItemState & CDIS_HOT, Enabled(), Dpi());
    result = CDRF_SKIPDEFAULT;
  }
  return true;
}

TControlClass TProgressBar::Class() const { return {PROGRESS_CLASSA, 0, 0, {150, 16}}; }

int TProgressBar::Position() const { return static_cast<int>(SendMessageA(Handle(), PBM_GETPOS, 0, 0)); }
void TProgressBar::SetPosition(int position) { SendMessageA(Handle(), PBM_SETPOS, position, 0); }
void TProgressBar::SetRange(int minimum, int maximum) { SendMessageA(Handle(), PBM_SETRANGE32, minimum, maximum); }

void TProgressBar::Paint(HDC dc, const RECT& client) {
  const TTheme& t = Theme();
  int low = static_cast<int>(SendMessageA(Handle(), PBM_GETRANGE, TRUE, 0));
  int high = static_cast<int>(SendMessageA(Handle(), PBM_GETRANGE, FALSE, 0));
  // An empty or reversed range counts as 1 wide, which avoids dividing by zero.
  int span = high > low ? high - low : 1;
  // With a range of 0 to 200, position 50 gives 50 * 100 / 200 = 25; in an inner width of 148
  // pixels the bar is then 37 wide.
  int percent = std::clamp((Position() - low) * 100 / span, 0, 100);
  SkinFill(dc, client, t.Field);
  int line = Scale(1);
  RECT inner{client.left + line, client.top + line, client.right - line, client.bottom - line};
  RECT bar = inner;
  bar.right = inner.left + (inner.right - inner.left) * percent / 100;
  SkinFill(dc, bar, t.Selection);
  SkinFrame(dc, client, t.Border, line);
  std::string label = std::to_string(percent) + "%";
  TGdiObject clip(CreateRectRgnIndirect(&bar));
  {
    // The label is drawn twice at the same place, each time clipped to one side of the bar's edge,
    // so a digit the edge crosses changes colour in the middle. The block ends the first clip
    // before the region is reshaped for the second.
    TSelectClip over(dc, static_cast<HRGN>(clip.Get()));
    SkinText(dc, label, client, t.SelectionText, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  }
  SetRectRgn(static_cast<HRGN>(clip.Get()), bar.right, inner.top, inner.right, inner.bottom);
  TSelectClip beside(dc, static_cast<HRGN>(clip.Get()));
  SkinText(dc, label, client, t.Text, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
}
