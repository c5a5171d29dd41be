#include "unAbout.h"

#include <shellapi.h>

#include "ArtIds.h"
#include "GdiScope.h"
#include "HomePage.h"
#include "Skin.h"
#include "Theme.h"
#include "Version.h"

namespace {

using TRow = TControlDef<TfmAbout>;
using F = TfmAbout;

constexpr char kNotice[] = "Copyright (C) 2026 the Quillora makers.";

constexpr TRow kControls[] = {
    {.control = Member<&F::imgIcon>, .caption = "", .left = 8, .top = 32, .width = 129, .height = 129},
    {.control = Member<&F::lbCaption>, .caption = "Quillora", .left = 152, .top = 40, .width = 183, .height = 16,
     .flags = cfBold},
    {.control = Member<&F::lbVersion>, .caption = "", .left = 280, .top = 64, .width = 56, .height = 13},
    {.control = Unnamed<TLineShape>, .left = 152, .top = 88, .width = 184, .height = 1},
    {.control = Member<&F::lbWebsite>, .caption = kQuilloraHomePage, .left = 152, .top = 104,
     .handler = &F::lbWebsiteClick},
    {.control = Member<&F::lbSupport>, .caption = kQuilloraSupportAddress, .left = 152, .top = 128,
     .handler = &F::lbSupportClick},
    {.control = Member<&F::lbNotice>, .caption = kNotice, .left = 96, .top = 168},
    {.control = Unnamed<TLabel>, .caption = "All rights reserved.", .left = 120, .top = 192},
};

constexpr int kPictureSize = 129;

// The program's icon on the box's face, as the picture beside the name, at the size in pixels
// the density asks for: the icon's own image of that size, or its largest made to it.
HBITMAP ProgramPicture(int size) {
  HDC screen = GetDC(nullptr);
  HBITMAP picture = CreateCompatibleBitmap(screen, size, size);
  ReleaseDC(nullptr, screen);
  TIcon icon(static_cast<HICON>(
      LoadImageA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDI_QUILLORA), IMAGE_ICON, size - 1, size - 1, 0)));
  TMemoryDC dc(CreateCompatibleDC(nullptr));
  TSelectObject sp(dc.Get(), picture);
  SkinFill(dc.Get(), {0, 0, size, size}, Theme().Face);
  if (icon) DrawIconEx(dc.Get(), 0, 0, icon.Get(), size - 1, size - 1, 0, nullptr, DI_NORMAL);
  return picture;
}

}  // namespace

TfmAbout::TfmAbout(HWND owner) {
  CreateForm("About Quillora", 346, 221, TFormStyle{.minimizeButton = false}, owner);
  SetBorderColor(Theme().Border);
  CreateControls(*this, kControls);
  FormDpiChanged();
  lbVersion.SetText(std::string("Version") + kVersionMajor + "." + kVersionMinor);
  for (TLinkLabel* label : {&lbWebsite, &lbSupport}) {
    label->OnMouseEnter = [this, label] { lbWebsiteMouseEnter(*label); };
    label->OnMouseLeave = [this, label] { lbWebsiteMouseLeave(*label); };
  }
}

void TfmAbout::FormDpiChanged() { imgIcon.SetPicture(ProgramPicture(Scale(kPictureSize)), false); }

void TfmAbout::lbWebsiteClick() {
  ShellExecuteA(Handle(), "open", kQuilloraHomePage, nullptr, nullptr, SW_SHOWNORMAL);
}

void TfmAbout::lbSupportClick() {
  std::string mailLink = std::string("mailto:") + kQuilloraSupportAddress;
  ShellExecuteA(Handle(), "open", mailLink.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

void TfmAbout::lbWebsiteMouseEnter(TLinkLabel& label) { label.SetFontStyle(false, true); }
void TfmAbout::lbWebsiteMouseLeave(TLinkLabel& label) { label.SetFontStyle(false, false); }

// Esc and Enter close the box, as they close any dialog box. At first the box itself has the
// focus, so Enter closes it; Tab reaches the links, which take Enter and Space themselves.
bool TfmAbout::FormMessage(TMessage& m) {
  if (m.msg == WM_ACTIVATE && LOWORD(m.wParam) != WA_INACTIVE && !activated) {
    activated = true;
    SetFocus(Handle());
    return true;
  }
  if (m.msg != WM_COMMAND || (LOWORD(m.wParam) != IDOK && LOWORD(m.wParam) != IDCANCEL)) return false;
  Close();
  return true;
}
