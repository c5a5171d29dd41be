/*
 * Builds a notice window in one of two shapes, chosen by the kind: a child of the host window, or
 * a free-standing 402 by 256 form with a close button. The tables hold layout and wording; the
 * constructor picks a text, creates the form, then the controls, then fills the label. The child
 * has no button, so a timer polls the host twice a second and closes the form once that window is
 * gone.
 */
#include "unPlaceholder.h"

#include "StubEntry.h"
#include "Theme.h"

namespace {

using TRow = TControlDef<TfmPlaceholder>;
using F = TfmPlaceholder;

constexpr TRow kWindowControls[] = {
    {.control = Member<&F::lbMessage>, .left = 24, .top = 40, .width = 354, .height = 120},
    {.control = Member<&F::btClose>, .caption = "&Close", .left = 163, .top = 218, .flags = cfDefault | cfCancel,
     .handler = &F::btCloseClick},
};

constexpr TRow kPreviewControls[] = {
    {.control = Member<&F::lbMessage>, .left = 4, .top = 4, .width = 140, .height = 40},
};

struct TPlaceholderText {
  TPlaceholderKind kind;
  const char* caption;
  const char* message;
};

constexpr TPlaceholderText kTexts[] = {
    {TPlaceholderKind::Player, "Quillora Screen Saver",
     "The screen saver player is not part of this build yet, so no movie is shown."},
    {TPlaceholderKind::Preview, "Quillora Preview", "No preview in this build."},
};

}  // namespace

TfmPlaceholder::TfmPlaceholder(TPlaceholderKind kind) {
  // Starting at the first row keeps the pointer valid even for a kind that has no row.
  const TPlaceholderText* text = &kTexts[0];
  for (const auto& t : kTexts)
    if (t.kind == kind) text = &t;
  if (kind == TPlaceholderKind::Preview) {
    CreateChildForm(text->caption, HostWindow);
    CreateControls(*this, kPreviewControls);
    tmHost.OnTimer = [this] { tmHostTimer(); };
    tmHost.SetInterval(500);
    tmHost.SetEnabled(true);
  } else {
    CreateForm(text->caption, 402, 256, TFormStyle{});
    SetBorderColor(Theme().Border);
    CreateControls(*this, kWindowControls);
  }
  lbMessage.SetText(text->message);
}

void TfmPlaceholder::btCloseClick() { Close(); }

// The host belongs to another program; when it goes away the preview ends with it.
void TfmPlaceholder::tmHostTimer() {
  if (!IsWindow(HostWindow)) Close();
}
