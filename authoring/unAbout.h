#pragma once
#include "Form.h"
#include "Statics.h"

// The About box: the program's picture, name and version, the maker's web page and support
// address as links, and the maker's notice.
class TfmAbout : public TForm {
public:
  explicit TfmAbout(HWND owner);

  TImagePanel imgIcon;
  TLabel lbCaption, lbVersion;
  TLinkLabel lbWebsite, lbSupport;
  TLabel lbNotice;

  void lbWebsiteClick();
  void lbSupportClick();
  // Both links share these: the label under the pointer is underlined while the pointer is on it.
  void lbWebsiteMouseEnter(TLinkLabel& label);
  void lbWebsiteMouseLeave(TLinkLabel& label);

protected:
  bool FormMessage(TMessage& m) override;
  void FormDpiChanged() override;

private:
  bool activated = false;
};
