// The window kit on real windows (Wine, virtual display).
#include <windows.h>

#include <commctrl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <any>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <thread>

#include "Application.h"
#include "Bars.h"
#include "Buttons.h"
#include "Dialogs.h"
#include "Fields.h"
#include "Form.h"
#include "ListView.h"
#include "MenuStrip.h"
#include "PopupMenu.h"
#include "Skin.h"
#include "Statics.h"
#include "TestFiles.h"
#include "Theme.h"
#include "Timer.h"
#include "UiDriver.h"
#include "UiQueue.h"
#include "Workers.h"

namespace {

// Before the first window: Wine then hides windows at once on a display without a manager.
struct TDisplaySetup : ::testing::Environment {
  // Global environments are set up before the first test suite, so this runs ahead of
  // Application().Initialize() in KitTest::SetUpTestSuite and before any form exists. Moved into a
  // fixture it would come after Initialize.
  void SetUp() override { UseUnmanagedWindows(); }
};
// The constant exists for its initialiser: registering during static initialisation gets the
// environment in place before main runs the tests. Googletest takes ownership of the object and
// deletes it, so nothing here may.
const auto* const kDisplaySetup = ::testing::AddGlobalTestEnvironment(new TDisplaySetup);

// Runs the application's message pump until the condition holds or the time is up.
bool PumpUntil(const std::function<bool()>& condition, DWORD timeoutMs = 10000) {
  // Each pass pumps, then tests the condition, then the clock. The condition is therefore tested
  // at least once even with a timeout of 0, and a change made by the last batch of messages still
  // counts as success.
  DWORD start = GetTickCount();
  for (;;) {
    Application().ProcessMessages();
    if (condition()) return true;
    // The unsigned difference stays right when the tick counter wraps: from a start of 0xFFFFFFF0
    // to a reading of 0x10 it gives 0x20, which is 32 ms.
    if (GetTickCount() - start >= timeoutMs) return false;
    // Sleeps until a message arrives, but for 10 ms at most. The short limit matters for
    // conditions that no message announces, such as a pixel on the screen or a value from another
    // thread.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
  }
}

// Lowers the case because window classes are registered in mixed case ("Button", "SysListView32")
// while the tests compare with lower-case names. The buffer takes 63 characters and the
// terminating null.
std::string ClassOf(HWND hwnd) {
  char name[64] = "";
  GetClassNameA(hwnd, name, sizeof name);
  std::string s = name;
  for (char& c : s) c = static_cast<char>(tolower(c));
  return s;
}

// One control of each common kind on a single form. The handlers only count, so a test can tell
// both that a click arrived and that it arrived once. kRows binds the members to their places and
// handlers.
class TTestForm : public TForm {
public:
  TTestForm();
  TCheckBox cbOption;
  TEdit edtName;
  TComboBox cobChoice;
  TTrackBar tbLevel;
  TProgressBar pbWork;
  TLinkLabel lbLink;
  TListView lvFiles;
  TButton btOther, btOk, btCancel;
  int okClicks = 0, cancelClicks = 0, otherClicks = 0, optionClicks = 0, linkClicks = 0;
  bool otherThrows = false;
  void cbOptionClick() { ++optionClicks; }
  void lbLinkClick() { ++linkClicks; }
  void btOtherClick() {
    // Throws before counting, so otherClicks staying at 0 shows that the handler was left through
    // the exception.
    if (otherThrows) throw std::runtime_error("The other button failed.");
    ++otherClicks;
  }
  void btOkClick() { ++okClicks; }
  void btCancelClick() { ++cancelClicks; }
};

using F = TTestForm;
// The position of a row is part of the contract: it gives the control its ID (kFirstControlId +
// row) and its place in the tab order. The unnamed frame is row 0, so cbOption is 1 and btCancel
// is 10; a row inserted in between shifts the IDs that the tests expect. Tops count from the title
// bar's upper edge, so top 32 lies 32 - 22 = 10 pixels down in the client area.
constexpr TControlDef<TTestForm> kRows[] = {
    {.control = Unnamed<TFrameShape>, .left = 4, .top = 26, .width = 292, .height = 160},
    {.control = Member<&F::cbOption>, .caption = "Option", .left = 10, .top = 32, .flags = cfChecked,
     .hint = "an option", .handler = &F::cbOptionClick},
    {.control = Member<&F::edtName>, .caption = "name", .left = 10, .top = 62, .width = 100, .hint = "a name"},
    {.control = Member<&F::cobChoice>, .caption = "One\nTwo\nThree", .left = 10, .top = 92, .width = 100},
    {.control = Member<&F::tbLevel>, .left = 10, .top = 122, .width = 100, .height = 21},
    {.control = Member<&F::pbWork>, .left = 10, .top = 152, .width = 100, .height = 16},
    {.control = Member<&F::lbLink>, .caption = "Home", .left = 150, .top = 32, .handler = &F::lbLinkClick},
    {.control = Member<&F::lvFiles>, .left = 150, .top = 62, .width = 140, .height = 100},
    {.control = Member<&F::btOther>, .caption = "Other", .left = 20, .top = 192, .handler = &F::btOtherClick},
    {.control = Member<&F::btOk>, .caption = "&OK", .left = 120, .top = 192, .flags = cfDefault, .handler = &F::btOkClick},
    {.control = Member<&F::btCancel>, .caption = "&Cancel", .left = 210, .top = 192, .flags = cfCancel,
     .handler = &F::btCancelClick},
};

// The window has to exist before CreateControls, which makes its children. The height of 222
// includes the 22-pixel title bar, which leaves a client area of 300 x 200.
TTestForm::TTestForm() {
  CreateForm("Kit Test", 300, 222, TFormStyle{});
  SetBorderColor(Theme().Border);
  CreateControls(*this, kRows);
}

class TModal : public TForm {
public:
  explicit TModal(HWND owner);
  TButton btDone;
  // Setting the result is the whole handler: the form is not closed here. ShowModal ends on the
  // result and returns it to its caller.
  void btDoneClick() { SetModalResult(mrOk); }
};

constexpr TControlDef<TModal> kModalRows[] = {
    {.control = Member<&TModal::btDone>, .caption = "Done", .left = 20, .top = 30, .flags = cfDefault,
     .handler = &TModal::btDoneClick},
};

// The owner goes to CreateForm because it is the window that ShowModal keeps disabled while this
// form is up.
TModal::TModal(HWND owner) {
  CreateForm("Modal", 120, 102, TFormStyle{}, owner);
  CreateControls(*this, kModalRows);
}

// Two pages with a list view each, switched by the form.
class TPagesForm : public TForm {
public:
  TPagesForm();
  TPage pgFirst, pgSecond;
  TListView lvFirst, lvSecond;
  TButton btClose;
  void btCloseClick() { Close(); }
};

using P = TPagesForm;
constexpr TControlDef<TPagesForm> kPagesFormRows[] = {
    {.control = Member<&P::btClose>, .caption = "Close", .left = 10, .top = 170, .handler = &P::btCloseClick},
};
// The label takes row 0 and so ID 2000 on a page created with 2000 as its first ID; the list is
// row 1 and gets 2001.
constexpr TControlDef<TPagesForm> kFirstPageRows[] = {
    {.control = Unnamed<TLabel>, .caption = "First", .left = 0, .top = 0},
    {.control = Member<&P::lvFirst>, .left = 0, .top = 20, .width = 200, .height = 110},
};
constexpr TControlDef<TPagesForm> kSecondPageRows[] = {
    {.control = Member<&P::lvSecond>, .left = 0, .top = 0, .width = 200, .height = 130},
};

// Both pages cover the same rectangle, given as left, top, right and bottom: 210 - 10 = 200 wide
// and 160 - 30 = 130 high, which the lists fill to the lower edge. Each page must exist before its
// own controls, and each has its own ID range so that the two tables can't collide. ShowPage at
// the end leaves one of the overlapping pages visible.
TPagesForm::TPagesForm() {
  CreateForm("Pages", 220, 200, TFormStyle{});
  CreateControls(*this, kPagesFormRows);
  pgFirst.Create(*this, {10, 30, 210, 160}, 2000);
  pgFirst.CreateControls(*this, kFirstPageRows);
  pgSecond.Create(*this, {10, 30, 210, 160}, 3000);
  pgSecond.CreateControls(*this, kSecondPageRows);
  ShowPage(pgFirst);
}

// A form with a menu strip of two menus.
class TStripForm : public TForm {
public:
  TStripForm();
  TMenuStrip mnMain;
  TPopupMenu pmFile, pmMovie;
  TButton btOk;
  // Handlers append instead of counting, so a test checks which items ran and in what order with
  // one comparison.
  std::vector<std::string> chosen;
  void mnOpenClick() { chosen.push_back("open"); }
  void mnSaveClick() { chosen.push_back("save"); }
  void mnAddClick() { chosen.push_back("add"); }
  void mnHelpClick() { chosen.push_back("help"); }
};

using S = TStripForm;
constexpr TMenuDef<TStripForm> kFileRows[] = {
    {.caption = "&Open...", .shortcut = "Ctrl+O", .handler = &S::mnOpenClick, .hint = "open a project"},
    {.caption = "&Save", .shortcut = "Ctrl+S", .handler = &S::mnSaveClick, .hint = "save the project"},
};
// The separator is a row like the others and uses up an index, so Help is row 2 and answers to
// kFirstMenuId + 2.
constexpr TMenuDef<TStripForm> kMovieRows[] = {
    {.caption = "&Add...", .handler = &S::mnAddClick, .hint = "add movies"},
    {.caption = "-"},
    {.caption = "&Help", .shortcut = "F1", .handler = &S::mnHelpClick},
};
constexpr TControlDef<TStripForm> kStripRows[] = {
    {.control = Member<&S::btOk>, .caption = "OK", .left = 10, .top = 60},
};

// The order of the AddMenu calls gives the indexes that MenuRect and HotIndex use: File is 0 and
// Movie is 1. The ampersands mark the mnemonics, F and M, that open the menus from the keyboard.
TStripForm::TStripForm() {
  CreateForm("Menus", 300, 120, TFormStyle{});
  mnMain.Create(*this);
  pmFile.Build(*this, kFileRows);
  pmMovie.Build(*this, kMovieRows);
  mnMain.AddMenu("&File", pmFile);
  mnMain.AddMenu("&Movie", pmMovie);
  CreateControls(*this, kStripRows);
}

// A navigation list the form draws itself and two arrow buttons with pictures.
class TNavigationForm : public TForm {
public:
  TNavigationForm();
  ~TNavigationForm() override { ImageList_Destroy(images); }
  // The member initialiser runs before the constructor's body, so the image list is there when the
  // body adds the picture and hands the list to lvMenu.
  HIMAGELIST images = ImageList_Create(32, 32, ILC_COLOR24, 4, 0);
  TOwnerDrawnList lvMenu;
  TImagePanel pnWhite;
  TSpeedButton sbUp, sbDown;
  int upClicks = 0;
  // A record of every entry the list asked the form to draw. Tests clear it just before a redraw,
  // since earlier paints have filled it too.
  std::vector<TListItemDraw> drawn;
  void sbUpClick() { ++upClicks; }
  void lvMenuDrawItem(const TListItemDraw& draw);
};

using N = TNavigationForm;
// sbDown names the panel as its parent, so it sits on the panel and not on the form, and its face
// has to follow the panel's white. It starts disabled so that one form shows both states of the
// button. The panel's row stands before that of its child.
constexpr TControlDef<TNavigationForm> kNavigationRows[] = {
    {.control = Member<&N::lvMenu>, .left = 4, .top = 30, .width = 81, .height = 289},
    {.control = Member<&N::sbUp>, .left = 100, .top = 43, .width = 25, .height = 25, .handler = &N::sbUpClick},
    {.control = Member<&N::pnWhite>, .left = 90, .top = 90, .width = 100, .height = 60, .flags = cfWhite},
    {.control = Member<&N::sbDown>, .left = 10, .top = 9, .width = 25, .height = 25, .flags = cfDisabled,
     .parent = Member<&N::pnWhite>},
};

// The test drawing needs colours that the theme doesn't use in the same spots: a pixel of one of
// these then tells whether the form or the list itself painted there.
constexpr COLORREF kSelectedBox = RGB(218, 228, 246), kEntryMark = RGB(200, 0, 0), kImage = RGB(0, 0, 160);

// The selected entry gets a filled box in its icon cell, every entry a mark at its label.
void TNavigationForm::lvMenuDrawItem(const TListItemDraw& draw) {
  // The copy is kept for its item number, state and rectangles. Its device context is good only
  // during this call, so a test must not draw with it later.
  drawn.push_back(draw);
  // An entry that isn't selected gets nothing in its icon cell. The field colour found there later
  // proves that the list added no image or highlight of its own.
  if (draw.selected) SkinFill(draw.dc, draw.icon, kSelectedBox);
  SkinFill(draw.dc, {draw.label.left, draw.label.top, draw.label.left + 4, draw.label.top + 4}, kEntryMark);
}

// A 16 x 16 picture: its left half opaque red, its right half transparent.
HBITMAP HalfRedPicture() {
  // Makes a new bitmap on each call, so two buttons never share one handle. A pixel is a DWORD
  // holding alpha, red, green and blue from the top byte down: 0xFFFF0000 is opaque red, and 0 is
  // transparent with its colour channels at zero as well, which suits blending with premultiplied
  // alpha.
  BITMAPINFO format{};
  format.bmiHeader.biSize = sizeof format.bmiHeader;
  format.bmiHeader.biWidth = 16;
  // The negative height makes the rows run from the top down, so pixels[y * 16 + x] is the pixel
  // at (x, y). With 32 bits a pixel, rows need no padding and the index can be computed this
  // simply.
  format.bmiHeader.biHeight = -16;
  format.bmiHeader.biPlanes = 1;
  format.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(nullptr, &format, DIB_RGB_COLORS, &bits, nullptr, 0);
  auto* pixels = static_cast<DWORD*>(bits);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) pixels[y * 16 + x] = x < 8 ? 0xFFFF0000 : 0;
  return bitmap;
}

TNavigationForm::TNavigationForm() {
  CreateForm("Navigation", 200, 330, TFormStyle{});
  CreateControls(*this, kNavigationRows);
  // The list knows nothing of the form's class; this callback is the link between them. Capturing
  // the form is fine because the list is a member and doesn't outlive it.
  lvMenu.OnDrawItem = [this](const TListItemDraw& draw) { lvMenuDrawItem(draw); };
  // The list's own images, all of one colour, for the disabled list to draw.
  HDC screen = GetDC(nullptr);
  // The bitmap is made for the screen and not for a new memory device context, since such a
  // context starts with a monochrome bitmap and would yield a monochrome one here.
  HBITMAP image = CreateCompatibleBitmap(screen, 32, 32);
  ReleaseDC(nullptr, screen);
  {
    // The inner block matters: at its end the selection is undone first and the context freed
    // after it. ImageList_Add below needs a bitmap that is no longer selected into a device
    // context.
    TMemoryDC dc(CreateCompatibleDC(nullptr));
    TSelectObject si(dc.Get(), image);
    SkinFill(dc.Get(), {0, 0, 32, 32}, kImage);
  }
  ImageList_Add(images, image, nullptr);
  // ImageList_Add has copied the pixels into the list, so the bitmap can go.
  DeleteObject(image);
  lvMenu.SetImageList(images);
  // The spacing is chosen to fit: the list is 81 wide with a two-pixel frame on either side, which
  // leaves 77, and four entries of 70 take 280 of the 285 pixels of height. Larger values would
  // bring scroll bars and break the size checks of the list's test.
  lvMenu.SetIconSpacing(77, 70);
  for (const char* caption : {"Flash Movie", "Music", "Settings", "Build Saver"})
    lvMenu.SetItemImage(lvMenu.AddItem(caption), 0);
  sbUp.SetPicture(HalfRedPicture());
  sbDown.SetPicture(HalfRedPicture());
}

// Presses keys in the pop-up menu as soon as one is open (and ready() holds), from inside its loop.
class TMenuKeys {
public:
  // Has to be constructed before the menu opens, because opening a menu blocks until it closes.
  // The menu's own loop still dispatches timer messages, and that is how the callback gets to run.
  // The ready condition lets two of these objects live side by side, each waiting for its own
  // menu.
  explicit TMenuKeys(std::vector<WPARAM> keys, std::function<bool()> ready = [] { return true; })
      : keys(std::move(keys)) {
    timer.OnTimer = [this, ready] {
      // "#32768" is the system's window class for pop-up menus. No window means that the menu
      // isn't open yet, and the timer simply tries again 30 ms later.
      HWND popup = FindWindowA("#32768", nullptr);
      if (!popup || !IsWindowVisible(popup) || !ready()) return;
      // Stopped before the keys are posted, so that they are sent once even if the menu stays open
      // beyond the next interval.
      timer.SetEnabled(false);
      // The qualified name is needed: a plain "keys" would mean the constructor's parameter, which
      // has been moved from and is gone when the timer fires.
      for (WPARAM key : this->keys) PostMessageA(popup, WM_KEYDOWN, key, 0);
    };
    timer.SetInterval(30);
    timer.SetEnabled(true);
  }

private:
  std::vector<WPARAM> keys;
  TTimer timer;
};

// Bit 29 of a key message's lParam is the context code, set while Alt is held. Posted messages
// carry no such state by themselves, so the tests add it.
constexpr LPARAM kAltContext = 1 << 29;

// Collects the errors that the application would otherwise report in a box. A box would open a
// loop of its own and stop an unattended run, whereas a text in the list can be compared.
class KitTest : public ::testing::Test {
protected:
  // Runs once for the whole suite, since there is a single application object for all tests.
  static void SetUpTestSuite() { Application().Initialize(); }
  void SetUp() override {
    errors.clear();
    Application().OnError = [this](const std::string& text) { errors.push_back(text); };
  }
  // The handler set in SetUp captures this fixture, and googletest makes a new fixture for every
  // test. Without the reset, the application would keep a callback into a destroyed object.
  void TearDown() override { Application().OnError = nullptr; }
  std::vector<std::string> errors;
};

TEST_F(KitTest, ControlsHaveTheStandardClassesAndTheirRowAsId) {
  TTestForm form;
  // Pairs each control with the class and the row number it should have. The rows start at 1
  // because the unnamed frame holds row 0.
  struct TExpect {
    TControl& control;
    const char* className;
    int row;
  } expected[] = {
      {form.cbOption, "button", 1},          {form.edtName, "edit", 2},
      {form.cobChoice, "combobox", 3},       {form.tbLevel, "msctls_trackbar32", 4},
      {form.pbWork, "msctls_progress32", 5}, {form.lbLink, "static", 6},
      {form.lvFiles, "syslistview32", 7},    {form.btOther, "button", 8},
      {form.btOk, "button", 9},
  };
  for (const auto& e : expected) {
    HWND hwnd = e.control.Handle();
    ASSERT_TRUE(hwnd) << e.className;
    EXPECT_EQ(ClassOf(hwnd), e.className);
    EXPECT_EQ(GetDlgCtrlID(hwnd), kFirstControlId + e.row) << e.className;
    EXPECT_EQ(GetParent(hwnd), form.Handle());
  }
  EXPECT_EQ(form.edtName.Text(), "name");
  EXPECT_TRUE(form.cbOption.Checked());
  EXPECT_EQ(form.cobChoice.ItemCount(), 3);
  EXPECT_EQ(SendMessageA(form.btOk.Handle(), BM_GETSTATE, 0, 0) & BST_CHECKED, 0);
  // Captioned check boxes and labels take the width of their caption.
  RECT r;
  GetWindowRect(form.cbOption.Handle(), &r);
  EXPECT_GT(r.right - r.left, 13 + 20);
  GetWindowRect(form.btOk.Handle(), &r);
  // The row of btOk gives neither width nor height, so this is the button's default size of 75 x
  // 25.
  EXPECT_EQ(r.right - r.left, 75);
  EXPECT_EQ(r.bottom - r.top, 25);
}

TEST_F(KitTest, TabOrderIsTableOrderAndHintsAreTooltips) {
  TTestForm form;
  std::vector<HWND> order;
  // With no control to start from, the call returns the first tab stop of the form.
  HWND first = GetNextDlgTabItem(form.Handle(), nullptr, FALSE);
  // GetNextDlgTabItem goes round in a circle, so the walk ends when it is back at the first
  // control. The test for an empty list lets the first pass through, where h equals first as well.
  for (HWND h = first; h && (order.empty() || h != first); h = GetNextDlgTabItem(form.Handle(), h, FALSE))
    order.push_back(h);
  // The frame shape and the progress bar are missing from the list on purpose: they take no
  // keyboard input and must not be tab stops.
  std::vector<HWND> expected{form.cbOption.Handle(), form.edtName.Handle(), form.cobChoice.Handle(),
                             form.tbLevel.Handle(),  form.lbLink.Handle(),  form.lvFiles.Handle(),
                             form.btOther.Handle(),  form.btOk.Handle(),    form.btCancel.Handle()};
  EXPECT_EQ(order, expected);
  HWND tooltip = nullptr;
  // The tooltip is a top-level window and not a child of the form, so it is looked for among the
  // windows of this thread. The parameter carries the address of the local variable to fill.
  EnumThreadWindows(
      GetCurrentThreadId(),
      [](HWND hwnd, LPARAM param) -> BOOL {
        char name[64] = "";
        GetClassNameA(hwnd, name, sizeof name);
        if (_stricmp(name, TOOLTIPS_CLASSA) == 0) *reinterpret_cast<HWND*>(param) = hwnd;
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&tooltip));
  ASSERT_TRUE(tooltip);
  // Two rows of kRows have a hint, those of cbOption and edtName, and each hint registers one
  // tool.
  EXPECT_EQ(SendMessageA(tooltip, TTM_GETTOOLCOUNT, 0, 0), 2);
}

TEST_F(KitTest, EnterPressesTheFocusedOrDefaultButtonAndEscTheCancelButton) {
  TTestForm form;
  form.Show();
  // The key is posted, not sent. Keyboard navigation takes place in the message loop, and a sent
  // message would go straight to the control's window procedure without passing through it.
  auto press = [&](TControl& focus, WORD key) {
    focus.SetFocus();
    PostMessageA(focus.Handle(), WM_KEYDOWN, key, 0);
  };
  press(form.edtName, VK_RETURN);
  EXPECT_TRUE(PumpUntil([&] { return form.okClicks == 1; }));
  // With the focus on a button, Enter belongs to that button and not to the default one. The check
  // that okClicks is still 1 a few lines below covers this step.
  press(form.btOther, VK_RETURN);
  EXPECT_TRUE(PumpUntil([&] { return form.otherClicks == 1; }));
  press(form.edtName, VK_ESCAPE);
  EXPECT_TRUE(PumpUntil([&] { return form.cancelClicks == 1; }));
  EXPECT_EQ(form.okClicks, 1);
  // A disabled default button is not pressed.
  form.btOk.SetEnabled(false);
  // To show that nothing happens, a click on the other button is posted behind the key. Messages
  // keep their order, so once otherClicks reaches 2 the Enter has been dealt with and okClicks can
  // be judged without waiting for a timeout.
  press(form.edtName, VK_RETURN);
  PostMessageA(form.btOther.Handle(), BM_CLICK, 0, 0);
  EXPECT_TRUE(PumpUntil([&] { return form.otherClicks == 2; }));
  EXPECT_EQ(form.okClicks, 1);
}

// A link with the focus takes Enter and Space as a click; Enter does not reach the default button.
TEST_F(KitTest, LinkLabelsOpenOnEnterAndSpace) {
  TTestForm form;
  form.Show();
  int clicks = 0;
  // Each key must add exactly one click, so the count is compared with the one from the previous
  // round: 1 after Enter, 2 after Space.
  for (WORD key : {VK_RETURN, VK_SPACE}) {
    form.lbLink.SetFocus();
    ASSERT_EQ(GetFocus(), form.lbLink.Handle());
    PostMessageA(form.lbLink.Handle(), WM_KEYDOWN, key, 0);
    EXPECT_TRUE(PumpUntil([&] { return form.linkClicks == clicks + 1; })) << "key " << key;
    clicks = form.linkClicks;
  }
  EXPECT_EQ(form.okClicks, 0);
}

TEST_F(KitTest, MessageFiltersSeeQueuedMessagesFirst) {
  TTestForm form;
  form.Show();
  int seen = 0;
  // Returning true ends the message's journey: neither keyboard navigation nor the control sees
  // it, which is why okClicks stays 0. Returning false lets it go on as usual. The filter holds
  // references to locals and must be removed before they go.
  int id = Application().AddMessageFilter([&](MSG& msg) {
    if (msg.message != WM_KEYDOWN || msg.wParam != VK_RETURN) return false;
    ++seen;
    return true;
  });
  form.edtName.SetFocus();
  PostMessageA(form.edtName.Handle(), WM_KEYDOWN, VK_RETURN, 0);
  EXPECT_TRUE(PumpUntil([&] { return seen == 1; }));
  Application().RemoveMessageFilter(id);
  EXPECT_EQ(form.okClicks, 0);
  // The same key again, now without the filter, reaches the default button. This shows that the
  // first one was held back by the filter and not lost for another reason.
  PostMessageA(form.edtName.Handle(), WM_KEYDOWN, VK_RETURN, 0);
  EXPECT_TRUE(PumpUntil([&] { return form.okClicks == 1; }));
  EXPECT_EQ(seen, 1);
}

TEST_F(KitTest, AnUncaughtErrorGoesToTheErrorBoxAndTheProgramGoesOn) {
  TTestForm form;
  form.Show();
  form.otherThrows = true;
  // Click returns normally although the handler threw: the error is caught on the way and its text
  // goes to OnError. A later click on another button must then work as before.
  form.btOther.Click();
  ASSERT_EQ(errors, std::vector<std::string>{"The other button failed."});
  EXPECT_EQ(form.otherClicks, 0);
  form.btOk.Click();
  EXPECT_EQ(form.okClicks, 1);
  EXPECT_TRUE(IsWindow(form.Handle()));
}

TEST_F(KitTest, LabelsAndCheckBoxesRaiseTheirClicks) {
  TTestForm form;
  form.Show();
  // A sent BM_CLICK is finished when the call returns, so the result is checked without pumping.
  // The box started out checked through cfChecked, and the click therefore clears it.
  SendMessageA(form.cbOption.Handle(), BM_CLICK, 0, 0);
  EXPECT_EQ(form.optionClicks, 1);
  EXPECT_FALSE(form.cbOption.Checked());
  // A static control reports a click when the mouse is released over it.
  SendMessageA(form.lbLink.Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
  SendMessageA(form.lbLink.Handle(), WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
  EXPECT_TRUE(PumpUntil([&] { return form.linkClicks == 1; }));
}

TEST_F(KitTest, LinkLabelsShowTheHandAndReportTheMouseComingAndGoing) {
  TTestForm form;
  form.Show();
  int entered = 0, left = 0;
  form.lbLink.OnMouseEnter = [&] { ++entered; };
  form.lbLink.OnMouseLeave = [&] { ++left; };
  // Two moves inside the label count as one arrival. Only the leave message below ends the visit,
  // after which the next move counts as a new one.
  SendMessageA(form.lbLink.Handle(), WM_MOUSEMOVE, 0, MAKELPARAM(2, 2));
  SendMessageA(form.lbLink.Handle(), WM_MOUSEMOVE, 0, MAKELPARAM(3, 2));
  EXPECT_EQ(entered, 1) << "one enter for several moves";
  SendMessageA(form.lbLink.Handle(), WM_MOUSELEAVE, 0, 0);
  EXPECT_EQ(left, 1);
  SendMessageA(form.lbLink.Handle(), WM_MOUSEMOVE, 0, MAKELPARAM(2, 2));
  EXPECT_EQ(entered, 2);
  // The low word of lParam is the hit-test code and the high word the mouse message behind it. A
  // true result says that the cursor has been set, which keeps the default handling from replacing
  // it.
  EXPECT_TRUE(SendMessageA(form.lbLink.Handle(), WM_SETCURSOR, reinterpret_cast<WPARAM>(form.lbLink.Handle()),
                           MAKELPARAM(HTCLIENT, WM_MOUSEMOVE)));
  // System cursors are shared, so loading the hand again gives the same handle and comparing
  // handles is enough.
  EXPECT_EQ(GetCursor(), LoadCursorA(nullptr, IDC_HAND));
}

TEST_F(KitTest, ListViewsHoldRowsOfTextsAndOneSelection) {
  TTestForm form;
  form.lvFiles.AddColumn("Name", 80);
  form.lvFiles.AddColumn("Size", 50);
  EXPECT_EQ(form.lvFiles.AddItem("a.swf"), 0);
  EXPECT_EQ(form.lvFiles.AddItem("b.swf"), 1);
  form.lvFiles.SetItemText(1, 1, "12 KB");
  EXPECT_EQ(form.lvFiles.ItemCount(), 2);
  EXPECT_EQ(form.lvFiles.ItemText(1, 0), "b.swf");
  EXPECT_EQ(ListViewItemText(form.lvFiles.Handle(), 1, 1), "12 KB");  // the driver's way
  // -1 means that no row is selected; adding rows selects none.
  EXPECT_EQ(form.lvFiles.SelectedIndex(), -1);
  form.lvFiles.SetSelectedIndex(1);
  EXPECT_EQ(ListViewSelectedIndex(form.lvFiles.Handle()), 1);
  // Selecting row 0 must also deselect row 1, as the list holds one selection at a time.
  form.lvFiles.SetSelectedIndex(0);
  EXPECT_EQ(form.lvFiles.SelectedIndex(), 0);
  form.lvFiles.DeleteItem(0);
  EXPECT_EQ(form.lvFiles.ItemText(0), "b.swf");
  form.lvFiles.Clear();
  EXPECT_EQ(ListViewItemCount(form.lvFiles.Handle()), 0);
}

// The designed client size holds the title bar; the border lies around it.
TEST_F(KitTest, PagesShowOneAtATimeWithTheirOwnTablesAndIds) {
  TPagesForm form;
  form.Show();
  EXPECT_EQ(GetParent(form.lvFirst.Handle()), form.pgFirst.Handle());
  // 2001 is the first page's base of 2000 plus row 1, after the label. The second page's list is
  // in row 0 and has the base itself, 3000.
  EXPECT_EQ(GetDlgCtrlID(form.lvFirst.Handle()), 2001);
  EXPECT_EQ(GetDlgCtrlID(form.lvSecond.Handle()), 3000);
  EXPECT_EQ(form.ActivePage(), &form.pgFirst);
  EXPECT_TRUE(IsWindowVisible(form.lvFirst.Handle()));
  EXPECT_FALSE(IsWindowVisible(form.lvSecond.Handle()));
  form.ShowPage(form.pgSecond);
  EXPECT_EQ(form.ActivePage(), &form.pgSecond);
  EXPECT_FALSE(IsWindowVisible(form.lvFirst.Handle()));
  EXPECT_TRUE(IsWindowVisible(form.lvSecond.Handle()));
  // Notifications of a page's controls reach them through the page.
  int selected = 0;
  // A list sends its notifications to its parent window, here the page and not the form. OnSelect
  // firing shows that the page passes them back to the control they came from.
  form.lvSecond.OnSelect = [&] { ++selected; };
  form.lvSecond.AddColumn("Name", 150);
  form.lvSecond.AddItem("a.swf");
  form.lvSecond.SetSelectedIndex(0);
  EXPECT_EQ(selected, 1);
}

TEST_F(KitTest, ListViewsGuardTheSelectionColourRowsAndOwnTheirData) {
  TPagesForm form;
  form.Show();
  TListView& lv = form.lvFirst;
  lv.AddColumn("Name", 180);
  auto first = std::make_shared<int>(7);
  // The weak pointer watches the row's data without keeping it alive. Once the local shared
  // pointer is reset, the row is the sole owner, so the pointer expires exactly when the row lets
  // go.
  std::weak_ptr<int> watch = first;
  lv.AddItem("a.swf", first);
  lv.AddItem("b.swf", 2);
  lv.AddItem("c.swf", 3);
  first.reset();
  ASSERT_FALSE(watch.expired()) << "the row keeps its data";
  EXPECT_EQ(std::any_cast<int>(*lv.ItemData(1)), 2);

  int selects = 0, asked = 0;
  bool allow = false;
  lv.OnSelecting = [&](int) {
    ++asked;
    return allow;
  };
  lv.OnSelect = [&] { ++selects; };
  lv.SetSelectedIndex(0);  // the program's own change is never refused
  EXPECT_EQ(selects, 1);
  EXPECT_EQ(asked, 0);
  // A click on another row asks the guard, which may refuse it.
  RECT second = lv.LabelRect(1);
  LPARAM at = MAKELPARAM(second.left + 4, (second.top + second.bottom) / 2);
  // Press and release are both in the queue before either is handled, so a list that waits for the
  // release while it handles the press finds it there.
  auto click = [&] {
    PostMessageA(lv.Handle(), WM_LBUTTONDOWN, MK_LBUTTON, at);
    PostMessageA(lv.Handle(), WM_LBUTTONUP, 0, at);
  };
  click();
  EXPECT_TRUE(PumpUntil([&] { return asked > 0; }));
  EXPECT_EQ(lv.SelectedIndex(), 0) << "a refused change keeps the selection";
  EXPECT_EQ(selects, 1);
  allow = true;
  click();
  EXPECT_TRUE(PumpUntil([&] { return lv.SelectedIndex() == 1; }));
  EXPECT_EQ(selects, 2);
  // Keys move the selection without asking: keyboard users are never refused.
  allow = false;
  // The guard refuses from here on, yet both keys must work. Down goes from row 1 to row 2 and
  // Home to row 0; these two changes raise selects from 2 to 4, with asked staying at 0.
  asked = 0;
  lv.SetFocus();
  SendMessageA(lv.Handle(), WM_KEYDOWN, VK_DOWN, 0);
  EXPECT_EQ(lv.SelectedIndex(), 2);
  SendMessageA(lv.Handle(), WM_KEYDOWN, VK_HOME, 0);
  EXPECT_EQ(lv.SelectedIndex(), 0);
  EXPECT_EQ(asked, 0);
  EXPECT_EQ(selects, 4);

  // Alternating row colours, on the screen.
  lv.OnRowColor = [](int item) { return item % 2 ? RGB(200, 230, 200) : RGB(255, 255, 255); };
  // The selection is removed first, since its highlight could cover a row colour.
  lv.SetSelectedIndex(-1);
  RedrawWindow(lv.Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  RECT row = lv.LabelRect(1);
  // Four pixels in from the right end of the label keeps the point clear of the short text. The
  // middle of the row avoids its edges.
  POINT p{row.right - 4, (row.top + row.bottom) / 2};
  EXPECT_EQ(lv.HitTest(p), 1);
  ClientToScreen(lv.Handle(), &p);
  HDC screen = GetDC(nullptr);
  EXPECT_TRUE(PumpUntil([&] { return GetPixel(screen, p.x, p.y) == RGB(200, 230, 200); }, 3000));
  ReleaseDC(nullptr, screen);

  // Rows move with their data and free it when they go.
  lv.MoveItem(0, 2);
  EXPECT_EQ(lv.ItemText(2), "a.swf");
  EXPECT_EQ(*std::any_cast<std::shared_ptr<int>>(*lv.ItemData(2)), 7);
  lv.DeleteItem(2);
  EXPECT_TRUE(watch.expired()) << "deleting the row freed its data";
  EXPECT_EQ(lv.ItemCount(), 2);
}

// The screen's colour at a client point of a window, once it has been drawn anew.
COLORREF ScreenPixel(HWND hwnd, POINT client) {
  // Reads the screen and not the window's own device context, so it sees what a user sees,
  // including anything that covers the window. The point is a copy and can be converted in place.
  ClientToScreen(hwnd, &client);
  HDC screen = GetDC(nullptr);
  COLORREF color = GetPixel(screen, client.x, client.y);
  ReleaseDC(nullptr, screen);
  return color;
}

// RDW_UPDATENOW makes the window paint before the call returns. RDW_ERASE also repaints the
// background, which removes what an earlier drawing left behind.
void Redraw(HWND hwnd) { RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW); }

TEST_F(KitTest, OwnerDrawnListsLetTheirOwnerDrawEntriesWhileEnabled) {
  TNavigationForm form;
  form.Show();
  TOwnerDrawnList& lv = form.lvMenu;
  int clicked = -1;
  lv.OnSelect = [&] { clicked = lv.SelectedIndex(); };
  lv.SetSelectedIndex(1);
  form.drawn.clear();
  Redraw(lv.Handle());
  // At least four and not exactly four, because the list may paint more than once while messages
  // are pumped. Each record is then checked on its own.
  ASSERT_TRUE(PumpUntil([&] { return form.drawn.size() >= 4; }, 3000));
  for (const TListItemDraw& d : form.drawn) {
    SCOPED_TRACE(d.item);
    EXPECT_EQ(d.selected, d.item == 1);
    RECT icon = lv.IconRect(d.item), label = lv.LabelRect(d.item);
    EXPECT_TRUE(EqualRect(&d.icon, &icon));
    EXPECT_TRUE(EqualRect(&d.label, &label));
    EXPECT_TRUE(d.icon.right - d.icon.left >= 32 && d.icon.bottom - d.icon.top >= 32) << "room for the 32-pixel icon";
    EXPECT_LE(d.icon.bottom, d.label.top + 1) << "the caption lies under the icon";
  }
  RECT selectedIcon = lv.IconRect(1), otherIcon = lv.IconRect(2), label = lv.LabelRect(3);
  POINT selectedMiddle{(selectedIcon.left + selectedIcon.right) / 2, (selectedIcon.top + selectedIcon.bottom) / 2};
  POINT otherMiddle{(otherIcon.left + otherIcon.right) / 2, (otherIcon.top + otherIcon.bottom) / 2};
  // The box must show in the icon cell of entry 1, the only one that lvMenuDrawItem fills.
  EXPECT_TRUE(PumpUntil([&] { return ScreenPixel(lv.Handle(), selectedMiddle) == kSelectedBox; }, 3000));
  EXPECT_EQ(ScreenPixel(lv.Handle(), otherMiddle), Theme().Field) << "the list drew no image or highlight itself";
  EXPECT_EQ(ScreenPixel(lv.Handle(), {label.left + 1, label.top + 1}), kEntryMark);

  // A click on an entry selects it; the owner draws the new selection.
  PostMessageA(lv.Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(otherMiddle.x, otherMiddle.y));
  PostMessageA(lv.Handle(), WM_LBUTTONUP, 0, MAKELPARAM(otherMiddle.x, otherMiddle.y));
  EXPECT_TRUE(PumpUntil([&] { return clicked == 2; }));
  EXPECT_TRUE(PumpUntil([&] { return ScreenPixel(lv.Handle(), otherMiddle) == kSelectedBox; }, 3000));
  // The change of selection has to repaint both entries: the box appears in entry 2 and must also
  // vanish from entry 1.
  EXPECT_EQ(ScreenPixel(lv.Handle(), selectedMiddle), Theme().Field);

  // The hand shows over entries only.
  auto cursorAt = [&](POINT client) {
    ClientToScreen(lv.Handle(), &client);
    SetCursorPos(client.x, client.y);
    SendMessageA(lv.Handle(), WM_SETCURSOR, reinterpret_cast<WPARAM>(lv.Handle()), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    return GetCursor();
  };
  EXPECT_EQ(cursorAt(otherMiddle), LoadCursorA(nullptr, IDC_HAND));
  RECT client;
  GetClientRect(lv.Handle(), &client);
  EXPECT_EQ(client.right, 81 - 4) << "four entries fit: no scroll bars";
  EXPECT_EQ(client.bottom, 289 - 4);
  // Three pixels above the lower edge is 285 - 3 = 282, below the four entries that take 70 pixels
  // each and end at 280.
  EXPECT_NE(cursorAt({client.right / 2, client.bottom - 3}), LoadCursorA(nullptr, IDC_HAND)) << "below the entries";

  // Disabled, the list draws itself: the owner is not asked and its marks are gone.
  lv.SetEnabled(false);
  form.drawn.clear();
  Redraw(lv.Handle());
  // The mark going away is waited for first, because drawn would be empty right after clear() even
  // if no paint had happened yet.
  EXPECT_TRUE(PumpUntil([&] { return ScreenPixel(lv.Handle(), {label.left + 1, label.top + 1}) != kEntryMark; }, 3000));
  EXPECT_TRUE(form.drawn.empty());
  // The constructor gave all four entries the same single-coloured image, so the middle of the
  // icon has that colour whether or not the entry is selected.
  EXPECT_EQ(ScreenPixel(lv.Handle(), selectedMiddle), kImage) << "the list's own image";
  lv.SetEnabled(true);
  // There is no explicit redraw here: enabling the list must itself cause the repaint that brings
  // the form's marks back.
  EXPECT_TRUE(PumpUntil([&] { return ScreenPixel(lv.Handle(), {label.left + 1, label.top + 1}) == kEntryMark; }, 3000));

}

TEST_F(KitTest, SpeedButtonsShowTheirPictureFlatAndGreyWhenDisabled) {
  TNavigationForm form;
  form.Show();
  EXPECT_EQ(ClassOf(form.sbUp.Handle()), "button");
  EXPECT_TRUE(GetWindowLongA(form.sbUp.Handle(), GWL_STYLE) & WS_TABSTOP) << "keyboard users reach it with Tab";
  RECT r;
  GetClientRect(form.sbUp.Handle(), &r);
  EXPECT_EQ(r.right, 25);
  // The 16-pixel picture lies in the middle: at 4..20.
  POINT opaque{6, 12}, transparent{17, 12}, edge{0, 12};
  const TTheme& t = Theme();
  // The button is 25 wide and the picture 16, so the picture starts at (25 - 16) / 2 = 4. Point 6
  // is then its column 2, in the red half, and point 17 its column 13, in the transparent half.
  // Point 0 lies outside it, where the frame goes.
  EXPECT_TRUE(PumpUntil([&] { return ScreenPixel(form.sbUp.Handle(), opaque) == RGB(255, 0, 0); }, 3000));
  EXPECT_EQ(ScreenPixel(form.sbUp.Handle(), transparent), t.Face) << "the transparent half shows the face";
  EXPECT_EQ(ScreenPixel(form.sbUp.Handle(), edge), t.Face) << "flat: no frame while the mouse is away";
  // Pointing at the button changes two things: the frame appears at the edge, and the face behind
  // the transparent half takes the theme's button colour. Leaving must undo this.
  SendMessageA(form.sbUp.Handle(), WM_MOUSEMOVE, 0, MAKELPARAM(5, 5));
  EXPECT_TRUE(PumpUntil([&] { return ScreenPixel(form.sbUp.Handle(), edge) == t.Border; }, 3000)) << "framed under the mouse";
  EXPECT_EQ(ScreenPixel(form.sbUp.Handle(), transparent), t.DropButton);
  SendMessageA(form.sbUp.Handle(), WM_MOUSELEAVE, 0, 0);
  EXPECT_TRUE(PumpUntil([&] { return ScreenPixel(form.sbUp.Handle(), edge) == t.Face; }, 3000));

  // Equal red, green and blue mean a grey, and a value above 100 rules out a dark one. No exact
  // shade is demanded, which leaves the kit free in how it fades the picture.
  COLORREF grey = ScreenPixel(form.sbDown.Handle(), opaque);
  EXPECT_TRUE(GetRValue(grey) == GetGValue(grey) && GetGValue(grey) == GetBValue(grey) && GetRValue(grey) > 100)
      << "disabled, the picture is light grey: " << std::hex << grey;
  EXPECT_EQ(ScreenPixel(form.sbDown.Handle(), transparent), t.Field) << "on a white panel, the face is white";

  form.sbUp.Click();
  // sbDown is disabled and has no handler, so the count must show the click on sbUp alone.
  form.sbDown.Click();
  EXPECT_EQ(form.upClicks, 1);
  PostMessageA(form.sbDown.Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
  PostMessageA(form.sbDown.Handle(), WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
  PostMessageA(form.sbUp.Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
  PostMessageA(form.sbUp.Handle(), WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
  EXPECT_TRUE(PumpUntil([&] { return form.upClicks == 2; }));
  form.sbDown.SetEnabled(true);
  EXPECT_TRUE(PumpUntil([&] { return ScreenPixel(form.sbDown.Handle(), opaque) == RGB(255, 0, 0); }, 3000));
}

// The list's vertical bar, its thumb and its track as the screen shows them.
TEST_F(KitTest, ListViewScrollBarsAreFlat) {
  TPagesForm form;
  form.ShowPage(form.pgSecond);
  form.Show();
  TListView& lv = form.lvSecond;
  lv.AddColumn("Name", 150);
  // Forty rows don't fit into a list 130 pixels high, which forces the vertical bar to appear.
  for (int i = 0; i < 40; ++i) lv.AddItem("movie" + std::to_string(i) + ".swf");
  const TTheme& t = Theme();
  HDC screen = GetDC(nullptr);
  // The bar's rectangle comes in screen coordinates, but the thumb's top and bottom count from the
  // start of the bar. That is why alongBar adds its offset to the top of the bar. The state has to
  // be read anew after scrolling.
  auto bar = [&] {
    SCROLLBARINFO info{};
    info.cbSize = sizeof info;
    GetScrollBarInfo(lv.Handle(), OBJID_VSCROLL, &info);
    return info;
  };
  auto alongBar = [&](const SCROLLBARINFO& info, int y) {
    return GetPixel(screen, (info.rcScrollBar.left + info.rcScrollBar.right) / 2, info.rcScrollBar.top + y);
  };
  SCROLLBARINFO top = bar();
  ASSERT_FALSE(top.rgstate[0] & STATE_SYSTEM_INVISIBLE);
  int thumbMiddle = (top.xyThumbTop + top.xyThumbBottom) / 2;
  int length = top.rcScrollBar.bottom - top.rcScrollBar.top;
  EXPECT_TRUE(PumpUntil([&] { return alongBar(top, thumbMiddle) == t.DropButton; }, 3000)) << "the thumb";
  // With the list at its top the thumb is at the upper end, so a point two pixels above the down
  // arrow's box is bare track.
  EXPECT_EQ(alongBar(top, length - top.dxyLineButton - 2), t.Face) << "the track";
  EXPECT_EQ(alongBar(top, 0), t.Border) << "the up arrow's box";
  EXPECT_EQ(alongBar(top, top.dxyLineButton / 2 - 1), t.Text) << "the up arrow";
  // Scrolling moves the flat thumb.
  lv.EnsureVisible(39);
  SCROLLBARINFO end = bar();
  // The new thumb has to lie wholly below the old one. Otherwise the old middle could still be
  // covered by it, and the check for the track colour there would mean nothing.
  ASSERT_GT(end.xyThumbTop, top.xyThumbBottom);
  EXPECT_TRUE(PumpUntil([&] { return alongBar(end, (end.xyThumbTop + end.xyThumbBottom) / 2) == t.DropButton; }, 3000));
  EXPECT_EQ(alongBar(end, thumbMiddle), t.Face);
  ReleaseDC(nullptr, screen);
}

TEST_F(KitTest, MenuStripOpensMenusByMouse) {
  TStripForm form;
  form.Show();
  std::vector<std::string> hints;
  form.mnMain.OnHint = [&](const std::string& hint) { hints.push_back(hint); };
  RECT strip, window;
  GetWindowRect(form.mnMain.Handle(), &strip);
  GetWindowRect(form.Handle(), &window);
  EXPECT_EQ(strip.top - window.top, TForm::kBorder + TForm::kTitleHeight) << "the strip lies under the title bar";
  EXPECT_EQ(strip.bottom - strip.top, TMenuStrip::kHeight);
  RECT movie = form.mnMain.MenuRect(1);
  // The key presser comes before the click, since the pump does not return from handling that
  // click until the menu has closed. Down selects the first item of the menu and Enter runs it.
  TMenuKeys keys({VK_DOWN, VK_RETURN});
  PostMessageA(form.mnMain.Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(movie.left + 3, movie.top + 3));
  EXPECT_TRUE(PumpUntil([&] { return !form.chosen.empty(); }));
  EXPECT_EQ(form.chosen, std::vector<std::string>{"add"});
  EXPECT_NE(std::find(hints.begin(), hints.end(), "add movies"), hints.end());
  EXPECT_EQ(form.mnMain.HotIndex(), -1);
}

TEST_F(KitTest, MenuStripAnswersAltF10MnemonicsAndArrows) {
  TStripForm form;
  form.Show();
  // The keys go to an ordinary button and not to the strip. The strip has to pick them out of the
  // message loop whichever control has the focus.
  HWND target = form.btOk.Handle();
  auto send = [&](UINT msg, WPARAM key, LPARAM context = 0) {
    PostMessageA(target, msg, key, context);
    Application().ProcessMessages();
  };
  // Alt selects a menu only when it is pressed and released with no other key in between, so both
  // messages are needed. With Alt and a letter the menu opens at once, as tested further down.
  send(WM_SYSKEYDOWN, VK_MENU, kAltContext);
  send(WM_SYSKEYUP, VK_MENU, kAltContext);
  EXPECT_EQ(form.mnMain.HotIndex(), 0) << "Alt alone selects the first menu";
  send(WM_KEYDOWN, VK_RIGHT);
  EXPECT_EQ(form.mnMain.HotIndex(), 1);
  send(WM_KEYDOWN, VK_RIGHT);
  EXPECT_EQ(form.mnMain.HotIndex(), 0) << "the arrows wrap";
  send(WM_KEYDOWN, VK_ESCAPE);
  EXPECT_EQ(form.mnMain.HotIndex(), -1);
  send(WM_SYSKEYDOWN, VK_F10);
  EXPECT_EQ(form.mnMain.HotIndex(), 0) << "F10 selects the first menu";
  {
    TMenuKeys keys({VK_DOWN, VK_RETURN});
    // While a menu on the strip is selected, the letter works without Alt. The extra scope ends
    // the key presser before the next menu opens.
    send(WM_KEYDOWN, 'M');  // a mnemonic opens its menu
    EXPECT_TRUE(PumpUntil([&] { return form.chosen.size() == 1; }));
  }
  {
    // Alt+F opens File; Right inside it moves to Movie.
    TMenuKeys inFile({VK_RIGHT}, [&] { return form.mnMain.HotIndex() == 0; });
    // Both objects see the same kind of window, and the strip's hot index tells them apart: the
    // first acts while File (0) is open, the second waits until Right has moved on to Movie (1).
    // Without the conditions both could send their keys to the first menu.
    TMenuKeys inMovie({VK_DOWN, VK_RETURN}, [&] { return form.mnMain.HotIndex() == 1; });
    send(WM_SYSKEYDOWN, 'F', kAltContext);
    EXPECT_TRUE(PumpUntil([&] { return form.chosen.size() == 2; }));
  }
  EXPECT_EQ(form.chosen, (std::vector<std::string>{"add", "add"}));
}

TEST_F(KitTest, MenuStripRunsShortcutsOfEnabledItems) {
  TStripForm form;
  form.Show();
  // A posted key message leaves the keyboard state alone, so Ctrl is entered in the thread's state
  // by hand: 0x80 is the bit for a key that is down. It is cleared after the pump, or the next
  // plain key would still count as a Ctrl combination.
  auto press = [&](WPARAM key, bool ctrl) {
    BYTE state[256];
    GetKeyboardState(state);
    state[VK_CONTROL] = ctrl ? 0x80 : 0;
    SetKeyboardState(state);
    PostMessageA(form.btOk.Handle(), WM_KEYDOWN, key, 0);
    Application().ProcessMessages();
    state[VK_CONTROL] = 0;
    SetKeyboardState(state);
  };
  press('O', true);
  press(VK_F1, false);
  press('O', false);  // O alone is no shortcut
  EXPECT_EQ(form.chosen, (std::vector<std::string>{"open", "help"}));
  // Item numbers are table rows, so 1 is Save. A disabled item must ignore its shortcut as well as
  // the mouse.
  form.pmFile.SetEnabled(1, false);
  EXPECT_FALSE(form.pmFile.Enabled(1));
  press('S', true);
  EXPECT_EQ(form.chosen.size(), 2u) << "a disabled item does not run";
  form.pmFile.SetChecked(0, true);
  EXPECT_TRUE(form.pmFile.Checked(0));
  EXPECT_EQ(ParseShortcut("Ctrl+Shift+S"), (TShortcut{'S', true, false, true}));
  EXPECT_EQ(ParseShortcut("Alt+F4").key, static_cast<UINT>(VK_F4));
  // A modifier that isn't known makes the whole text invalid: the key is 0, meaning no shortcut,
  // and X alone is not accepted in its place.
  EXPECT_EQ(ParseShortcut("Hyper+X").key, 0u);
}

// The kit draws the strip and the menu items itself; screen readers still find their names: the
// strip's in its window text, each item's in its standard menu string (mnemonic and shortcut in
// the system's form, "&Open...<Tab>Ctrl+O"), which the system's menu functions read.
TEST_F(KitTest, MenuStripAndItemsCarryTheirNames) {
  TStripForm form;
  // The captions of the menus are joined by commas and lose their ampersands, which would
  // otherwise end up in the spoken name.
  EXPECT_EQ(ControlText(form.mnMain.Handle()), "File, Movie");
  struct TRow {
    const TPopupMenu* menu;
    int row;
    const char* text;
  } rows[] = {{&form.pmFile, 0, "&Open...\tCtrl+O"}, {&form.pmFile, 1, "&Save\tCtrl+S"},
              {&form.pmMovie, 0, "&Add..."},         {&form.pmMovie, 2, "&Help\tF1"}};
  for (const TRow& r : rows) {
    char text[64] = "";
    // The lookup is by command ID, made of the base and the table row. The separator counts, so
    // Help is found at kFirstMenuId + 2.
    GetMenuStringA(r.menu->Handle(), kFirstMenuId + r.row, text, sizeof text, MF_BYCOMMAND);
    EXPECT_STREQ(text, r.text) << r.row;
    MENUITEMINFOA info{};
    info.cbSize = sizeof info;
    // Only the type is asked for. An owner-drawn item can carry a string too, and both must hold
    // here: the string for screen readers, the flag for the kit's own drawing.
    info.fMask = MIIM_FTYPE;
    ASSERT_TRUE(GetMenuItemInfoA(r.menu->Handle(), kFirstMenuId + r.row, FALSE, &info));
    EXPECT_TRUE(info.fType & MFT_OWNERDRAW) << r.row << ": the kit still draws it";
  }
}

TEST_F(KitTest, SkinnedFrameKeepsTheDesignedSizeAndAnswersHitTests) {
  TTestForm form;
  form.Show();
  RECT client, window;
  GetClientRect(form.Handle(), &client);
  GetWindowRect(form.Handle(), &window);
  EXPECT_EQ(client.right, 300);
  EXPECT_EQ(client.bottom, 222 - TForm::kTitleHeight) << "the title bar lies inside the designed size";
  // The border is added outside the designed size: 300 + 2 = 302 wide and 222 + 2 = 224 high.
  EXPECT_EQ(window.right - window.left, 300 + 2 * TForm::kBorder);
  EXPECT_EQ(window.bottom - window.top, 222 + 2 * TForm::kBorder);
  POINT origin{0, 0};
  ClientToScreen(form.cbOption.Handle(), &origin);
  EXPECT_EQ(origin.x - window.left, TForm::kBorder + 10) << "controls sit at their designed coordinates";
  // The check box is at 32 in the design. The client area begins 1 + 22 = 23 pixels below the
  // window's top and the box 10 below that, which gives the same 33.
  EXPECT_EQ(origin.y - window.top, TForm::kBorder + 32);
  RECT work;
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
  // One pixel of tolerance covers the integer halving of odd widths.
  EXPECT_NEAR((window.left + window.right) / 2, (work.left + work.right) / 2, 1);
  // WM_NCHITTEST takes screen coordinates, so offsets from the window's corner are converted
  // first. The buttons answer at the left end of the title bar, close before minimise.
  auto hit = [&](int x, int y) {
    return SendMessageA(form.Handle(), WM_NCHITTEST, 0, MAKELPARAM(window.left + x, window.top + y));
  };
  EXPECT_EQ(hit(150, 10), HTCAPTION);
  EXPECT_EQ(hit(15, 12), HTCLOSE);
  EXPECT_EQ(hit(34, 12), HTMINBUTTON);
  EXPECT_EQ(hit(150, TForm::kBorder + TForm::kTitleHeight + 1), HTCLIENT);
  EXPECT_EQ(hit(0, 100), HTBORDER);
}

// A move to a monitor of another density: the frame, the controls, their fonts and the track
// bar's thumb take the designed sizes at that density, at the place the system suggests, and come back on return.
TEST_F(KitTest, AFormFollowsTheDensityOfItsMonitor) {
  TTestForm form;
  form.Show();
  // The last density is the one the form started with. Sizes that were scaled from the previous
  // step instead of from the design would have gathered rounding errors by then.
  for (UINT dpi : {192u, 144u, 96u}) {
    SCOPED_TRACE(dpi);
    // The suggested rectangle is one pixel in size on purpose. The form must take the position
    // from it but work out the size from its own design.
    RECT suggested{40, 30, 41, 31};
    SendMessageA(form.Handle(), WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));
    // MulDiv rounds to the nearest whole number, so at 144 DPI a 1 becomes 2 (from 1.5) and a 25
    // becomes 38 (from 37.5).
    const auto scale = [dpi](int designed) { return MulDiv(designed, int(dpi), 96); };
    RECT window, ok;
    GetWindowRect(form.Handle(), &window);
    GetWindowRect(form.btOk.Handle(), &ok);
    EXPECT_EQ(window.left, 40);
    EXPECT_EQ(window.top, 30);
    // The framed window is scaled as one number: 302 gives 453 at 144 DPI. Scaling client and
    // borders apart would give 450 + 2 + 2 = 454, so the two ways can't be exchanged.
    EXPECT_EQ(window.right - window.left, scale(300 + 2 * TForm::kBorder));
    EXPECT_EQ(window.bottom - window.top, scale(222 + 2 * TForm::kBorder));
    EXPECT_EQ(ok.left - window.left, scale(TForm::kBorder) + scale(120));
    // Here the parts are scaled one by one and then added, as border, title bar and the control's
    // place in the client area. At 144 DPI this is 2 + 33 + 255 = 290.
    EXPECT_EQ(ok.top - window.top, scale(TForm::kBorder) + scale(TForm::kTitleHeight) + scale(192 - TForm::kTitleHeight));
    EXPECT_EQ(ok.right - ok.left, scale(75));
    EXPECT_EQ(ok.bottom - ok.top, scale(25));
    // The track bar's thumb is half the bar's height again, as designed at 96 DPI.
    RECT track;
    GetWindowRect(form.tbLevel.Handle(), &track);
    EXPECT_EQ(track.bottom - track.top, scale(21));
    // The already scaled height is halved, and the 2 stays unscaled: 21 / 2 + 2 = 12 at 96 DPI, 32
    // / 2 + 2 = 18 at 144 and 42 / 2 + 2 = 23 at 192.
    EXPECT_EQ(SendMessageA(form.tbLevel.Handle(), TBM_GETTHUMBLENGTH, 0, 0), scale(21) / 2 + 2);
    LOGFONTA font{};
    GetObjectA(reinterpret_cast<HFONT>(SendMessageA(form.btOk.Handle(), WM_GETFONT, 0, 0)), sizeof font, &font);
    // A negative lfHeight asks for the height of the characters without internal leading. A point
    // is 1/72 inch, so 9 points would be -12 at 96 DPI and -24 at 192.
    EXPECT_EQ(font.lfHeight, -MulDiv(Theme().ControlFont.Points, int(dpi), 72));
    auto hit = [&](int x, int y) {
      return SendMessageA(form.Handle(), WM_NCHITTEST, 0, MAKELPARAM(window.left + x, window.top + y));
    };
    EXPECT_EQ(hit(scale(150), scale(TForm::kTitleHeight) - 1), HTCAPTION);
    EXPECT_EQ(hit(scale(150), scale(TForm::kBorder) + scale(TForm::kTitleHeight) + 1), HTCLIENT);
  }
}

// How many pixels of a colour lie in a row from a point on, one step at a time (at most 16).
int RunOf(HDC screen, POINT from, POINT step, COLORREF colour) {
  // Measures a line's thickness by walking across it until the colour changes. The limit is well
  // above the widest line tested, 4 pixels, so a large area in the same colour shows up as a wrong
  // number and the walk still ends.
  int n = 0;
  while (n < 16 && GetPixel(screen, from.x + n * step.x, from.y + n * step.y) == colour) ++n;
  return n;
}

// The designed one- and two-pixel lines at every density: the form's border, the title bar's
// bottom line, a frame shape, the progress bar's border, a push button's outline, the drop-down
// list's frame, and the frames the edit field and the list view draw in place of the system's
// border, whose client areas start inside them.
TEST_F(KitTest, FramesAndLinesFollowTheDensity) {
  TTestForm form;
  form.Show();
  const TTheme& t = Theme();
  HDC screen = GetDC(nullptr);
  for (UINT dpi : {96u, 144u, 192u}) {
    SCOPED_TRACE(dpi);
    RECT suggested{40, 30, 41, 31};
    SendMessageA(form.Handle(), WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));
    RedrawWindow(form.Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
    // A condition that is never true turns the call into a 300 ms wait that goes on pumping,
    // giving the screen time to show the paint.
    PumpUntil([] { return false; }, 300);
    const auto scale = [dpi](int designed) { return MulDiv(designed, int(dpi), 96); };
    const auto window = [](const TControl& c) {
      RECT r;
      GetWindowRect(c.Handle(), &r);
      return r;
    };
    RECT frame, edit = window(form.edtName), list = window(form.lvFiles), progress = window(form.pbWork),
                ok = window(form.btOk), combo = window(form.cobChoice);
    GetWindowRect(form.Handle(), &frame);
    POINT client{0, 0};
    ClientToScreen(form.Handle(), &client);
    // The last row of the title bar, from which the line is measured upwards. At 96 DPI it is 1 +
    // 22 - 1 = 22 rows below the window's top, at 144 DPI 2 + 33 - 1 = 34.
    const int titleBottom = frame.top + scale(TForm::kBorder) + scale(TForm::kTitleHeight) - 1;
    // Each entry starts on the outermost pixel of a line and steps across it. Window rectangles
    // exclude their right and bottom edges, so lines on those sides start one pixel further in. A
    // designed 1 is expected as 1, 2 and 2 pixels at the three densities, a designed 2 as 2, 3 and
    // 4.
    const struct {
      const char* line;
      POINT from, step;
      COLORREF colour;
      int designed;
    } lines[] = {
        {"form border", {frame.left, (frame.top + frame.bottom) / 2}, {1, 0}, t.Border, TForm::kBorder},
        {"title bar's bottom line", {frame.left + scale(230), titleBottom}, {0, -1}, t.MenuFrame, 1},
        {"frame shape", {client.x + scale(4), client.y + scale(100 - TForm::kTitleHeight)}, {1, 0}, t.Border, 1},
        {"progress bar", {progress.right - 1, (progress.top + progress.bottom) / 2}, {-1, 0}, t.Border, 1},
        {"push button", {(ok.left + ok.right) / 2, ok.bottom - 1}, {0, -1}, t.Border, 1},
        {"drop-down list", {combo.left, combo.top + scale(10)}, {1, 0}, t.Border, 1},
        {"edit field", {edit.right - 1, (edit.top + edit.bottom) / 2}, {-1, 0}, t.Border, 1},
        {"list view", {list.right - 1, (list.top + list.bottom) / 2}, {-1, 0}, t.Border, 2},
    };
    for (const auto& l : lines)
      EXPECT_EQ(RunOf(screen, l.from, l.step, l.colour), scale(l.designed)) << l.line;
    // The edit field and the list draw their frames outside their client areas. The client area
    // must therefore start exactly as far in as the scaled frame is thick, or text and rows would
    // run under the frame or leave a gap.
    for (const TControl* c : {static_cast<const TControl*>(&form.edtName), static_cast<const TControl*>(&form.lvFiles)}) {
      RECT outer = window(*c);
      POINT inner{0, 0};
      ClientToScreen(c->Handle(), &inner);
      RECT area;
      GetClientRect(c->Handle(), &area);
      int border = c == &form.edtName ? 1 : 2;
      EXPECT_EQ(inner.x - outer.left, scale(border)) << "the client area starts inside the frame";
      EXPECT_EQ(inner.y - outer.top, scale(border));
      EXPECT_EQ(outer.right - (inner.x + area.right), scale(border));
    }
  }
  ReleaseDC(nullptr, screen);
}

// What the screen shows: the face colour, the border colour and the themed buttons.
TEST_F(KitTest, TheSkinIsOnTheScreen) {
  TTestForm form;
  form.Show();
  RedrawWindow(form.Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
  PumpUntil([] { return false; }, 300);
  RECT window;
  GetWindowRect(form.Handle(), &window);
  HDC screen = GetDC(nullptr);
  auto pixel = [&](int x, int y) { return GetPixel(screen, window.left + x, window.top + y); };
  const TTheme& t = Theme();
  EXPECT_EQ(pixel(0, 0), t.Border);
  EXPECT_EQ(pixel(window.right - window.left - 1, 100), t.Border);
  // The point is in the gap between two buttons: in client terms x is 199, while OK ends at 120 +
  // 75 = 195 and Cancel starts at 210. Only the form's face can show there.
  EXPECT_EQ(pixel(200, 1 + 212), t.Face);
  EXPECT_EQ(pixel(150, 1 + TForm::kTitleHeight - 1), t.MenuFrame) << "the title bar's bottom line";
  RECT ok;
  GetWindowRect(form.btOk.Handle(), &ok);
  COLORREF top = GetPixel(screen, ok.left + 10, ok.top + 2);
  EXPECT_GT(GetRValue(top), 240) << "the button face is the theme's gradient, not the classic grey";
  ReleaseDC(nullptr, screen);
}

TEST_F(KitTest, ImagePanelsTileTheirPicture) {
  class TPanelForm : public TForm {
  public:
    TPanelForm() { CreateForm("Panel", 100, 82, TFormStyle{}); }
    // Creates the panel by hand, without a table, so the caller gives the ID, the bounds and the
    // density that CreateControls would otherwise supply.
    void Build(TControl& panel) { panel.Create(Handle(), kFirstControlId, "", {0, 0, 100, 60}, cfWhite, kDesignDpi); }
  } form;
  // Declared after the form, so it is destroyed before the form that holds its window.
  TImagePanel panel;
  form.Build(panel);
  // A 2 x 2 picture: red at the top left, blue elsewhere.
  HDC screen = GetDC(nullptr);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, 2, 2);
  HDC dc = CreateCompatibleDC(screen);
  HGDIOBJ old = SelectObject(dc, bitmap);
  RECT all{0, 0, 2, 2};
  HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
  FillRect(dc, &all, blue);
  DeleteObject(blue);
  SetPixel(dc, 0, 0, RGB(255, 0, 0));
  // The bitmap has to be out of the device context before the panel receives it, since a bitmap
  // can be selected into only one context at a time.
  SelectObject(dc, old);
  DeleteDC(dc);
  panel.SetPicture(bitmap, true);
  form.Show();
  RedrawWindow(panel.Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  POINT origin{0, 0};
  ClientToScreen(panel.Handle(), &origin);
  // The picture repeats every two pixels, so red appears where both coordinates are even: (40, 20)
  // and (42, 22) are red, (41, 20) is blue. The second red point shows that the tiling goes on in
  // both directions.
  EXPECT_TRUE(PumpUntil([&] { return GetPixel(screen, origin.x + 40, origin.y + 20) == RGB(255, 0, 0); }, 3000));
  EXPECT_EQ(GetPixel(screen, origin.x + 41, origin.y + 20), RGB(0, 0, 255));
  EXPECT_EQ(GetPixel(screen, origin.x + 42, origin.y + 22), RGB(255, 0, 0));
  ReleaseDC(nullptr, screen);
}

// Presses a button of a dialog with this caption as soon as it shows, from inside its loop.
class TDialogAnswer {
public:
  TDialogAnswer(std::string caption, std::string button) : caption(std::move(caption)), button(std::move(button)) {
    timer.OnTimer = [this] {
      HWND dialog = FindTopWindow(this->caption, GetCurrentProcessId());
      if (!dialog) return;
      if (auto b = FindControl(dialog, "Button", this->button)) {
        // Posted, so that the callback finishes before the dialog reacts. The timer goes on until
        // the button is found as well, because the window can exist before its controls do.
        PostMessageA(b->hwnd, BM_CLICK, 0, 0);
        answered = true;
        timer.SetEnabled(false);
      }
    };
    timer.SetInterval(50);
    timer.SetEnabled(true);
  }
  bool answered = false;

private:
  std::string caption, button;
  TTimer timer;
};

TEST_F(KitTest, OpenAndSaveDialogsReturnTheChosenFile) {
  std::string folder = FreshTestFolder("kit_dialogs") + "\\";
  std::string existing = folder + "open-test.swf";
  // The temporary stream writes and closes the file within this statement, so the dialog finds a
  // finished file that nobody holds open.
  std::ofstream(existing) << "x";
  TTestForm form;
  form.Show();
  {
    TFileDialog open;
    open.Filter = "Flash movies|*.swf|All files|*.*";
    open.FileName = existing;
    TDialogAnswer answer("Open", "&Open");
    EXPECT_TRUE(open.ExecuteOpen(form.Handle()));
    EXPECT_TRUE(answer.answered);
    EXPECT_EQ(open.FileName, existing);
    EXPECT_EQ(open.FileNames, std::vector<std::string>{existing});
  }
  {
    TFileDialog save;
    save.Filter = "Programs|*.exe";
    // The name is given without an extension, and the dialog has to add this one: "save-test"
    // comes back as "save-test.exe".
    save.DefaultExt = "exe";
    save.FileName = folder + "save-test";
    TDialogAnswer answer("Save As", "&Save");
    EXPECT_TRUE(save.ExecuteSave(form.Handle()));
    EXPECT_EQ(save.FileName, folder + "save-test.exe");
  }
  {
    TFileDialog cancelled;
    TDialogAnswer answer("Open", "Cancel");
    EXPECT_FALSE(cancelled.ExecuteOpen(form.Handle()));
  }
  DeleteFileA(existing.c_str());
}

// A plain struct and not a form: a menu table binds to any class that has the handlers.
struct TMenuOwner {
  std::vector<std::string> chosen;
  void mnOpenClick() { chosen.push_back("open"); }
  void mnSaveClick() { chosen.push_back("save"); }
};

constexpr TMenuDef<TMenuOwner> kMenuRows[] = {
    {"&Open...", "Ctrl+O", &TMenuOwner::mnOpenClick},
    {"-", nullptr, nullptr},
    {"&Save", "Ctrl+S", &TMenuOwner::mnSaveClick},
};

// The menu is chosen from the keyboard while it is open: Down moves to the next enabled item.
TEST_F(KitTest, PopupMenusRunTheChosenRowsHandler) {
  TTestForm form;
  form.Show();
  TMenuOwner owner;
  TPopupMenu menu;
  menu.Build(owner, kMenuRows);
  EXPECT_EQ(GetMenuItemCount(menu.Handle()), 3);
  EXPECT_EQ(GetMenuItemID(menu.Handle(), 2), kFirstMenuId + 2);
  MEASUREITEMSTRUCT m{};
  m.CtlType = ODT_MENU;
  MENUITEMINFOA info{};
  info.cbSize = sizeof info;
  info.fMask = MIIM_DATA;
  // Read by position, because the aim is the item data, which ties a menu item to its table row.
  // Measure needs nothing else to tell the 12-pixel separator from a 20-pixel item.
  GetMenuItemInfoA(menu.Handle(), 1, TRUE, &info);
  m.itemData = info.dwItemData;
  ASSERT_TRUE(TPopupMenu::Measure(m, kDesignDpi));
  EXPECT_EQ(m.itemHeight, 12u);
  // Leaves the data of row 0 in info, and the drawing test below uses it again. Another query in
  // between would make it draw a different row.
  GetMenuItemInfoA(menu.Handle(), 0, TRUE, &info);
  m.itemData = info.dwItemData;
  ASSERT_TRUE(TPopupMenu::Measure(m, kDesignDpi));
  EXPECT_EQ(m.itemHeight, 20u);

  // A 32-bit image is blended by its alpha: its transparent half shows the menu's white.
  menu.SetImage(0, HalfRedPicture());
  {
    TMemoryDC dc(CreateCompatibleDC(nullptr));
    BITMAPINFO format{};
    format.bmiHeader = {sizeof format.bmiHeader, 120, 20, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    TGdiObject canvas(CreateDIBSection(dc.Get(), &format, DIB_RGB_COLORS, &bits, nullptr, 0));
    // Destruction goes backwards: the selection is undone, then the canvas is deleted, then the
    // context. A bitmap can't be deleted properly while it is still selected.
    TSelectObject sc(dc.Get(), canvas.Get());
    DRAWITEMSTRUCT d{};
    d.CtlType = ODT_MENU;
    d.hDC = dc.Get();
    d.rcItem = {0, 0, 120, 20};
    d.itemData = info.dwItemData;
    ASSERT_TRUE(TPopupMenu::Draw(d, kDesignDpi));
    // The picture starts at x = 4, so this is its column 2, in the red half; the next check reads
    // column 13, in the transparent half. Row 10 is the middle of the 20-pixel item.
    EXPECT_EQ(GetPixel(dc.Get(), 4 + 2, 10), RGB(255, 0, 0));
    EXPECT_EQ(GetPixel(dc.Get(), 4 + 13, 10), Theme().Field);
  }

  // One Down reaches Open, two reach Save: the separator between them is skipped and takes no key
  // press.
  for (int downs : {1, 2}) {
    TTimer keys;
    keys.OnTimer = [&] {
      HWND popup = FindWindowA("#32768", nullptr);
      if (!popup || !IsWindowVisible(popup)) return;
      keys.SetEnabled(false);
      for (int i = 0; i < downs; ++i) PostMessageA(popup, WM_KEYDOWN, VK_DOWN, 0);
      PostMessageA(popup, WM_KEYDOWN, VK_RETURN, 0);
    };
    keys.SetInterval(50);
    keys.SetEnabled(true);
    RECT r;
    GetWindowRect(form.Handle(), &r);
    EXPECT_TRUE(menu.Popup(form.Handle(), {r.left + 40, r.top + 40}));
  }
  EXPECT_EQ(owner.chosen, (std::vector<std::string>{"open", "save"}));
}

TEST_F(KitTest, ModalFormDisablesItsOwnerUntilClosed) {
  TTestForm owner;
  owner.Show();
  TModal modal(owner.Handle());
  bool ownerDisabled = false;
  TTimer timer;
  // Runs inside ShowModal's loop, the only time when the owner is disabled and can be seen so. The
  // state is read before the click, which ends the loop.
  timer.OnTimer = [&] {
    ownerDisabled = !IsWindowEnabled(owner.Handle());
    timer.SetEnabled(false);
    modal.btDone.Click();
  };
  timer.SetInterval(50);
  timer.SetEnabled(true);
  EXPECT_EQ(modal.ShowModal(), mrOk);
  EXPECT_TRUE(ownerDisabled);
  EXPECT_TRUE(IsWindowEnabled(owner.Handle()));
  EXPECT_FALSE(IsWindowVisible(modal.Handle()));
}

TEST_F(KitTest, WorkersHandCallablesToTheUiThreadInOrder) {
  UiQueue().Open();
  DWORD uiThread = GetCurrentThreadId();
  std::vector<int> ran;
  bool allOnUiThread = true;
  std::thread worker([&] {
    for (int i = 0; i < 100; ++i)
      UiQueue().Post([&, i] {
        ran.push_back(i);
        allOnUiThread = allOnUiThread && GetCurrentThreadId() == uiThread;
      });
  });
  // All 100 posts are made before any of them runs, since the UI thread isn't pumping while it
  // waits here. This works only because Post doesn't wait for the callable to finish. The list
  // needs no lock: only the UI thread touches it.
  worker.join();
  ASSERT_TRUE(PumpUntil([&] { return ran.size() == 100; }));
  for (int i = 0; i < 100; ++i) EXPECT_EQ(ran[i], i);
  EXPECT_TRUE(allOnUiThread);
  std::thread failing([] { UiQueue().PostError("The worker failed."); });
  failing.join();
  ASSERT_TRUE(PumpUntil([&] { return !errors.empty(); }));
  EXPECT_EQ(errors, std::vector<std::string>{"The worker failed."});
  // Posts still queued at closing run; later ones are refused.
  UiQueue().Post([&] { ran.push_back(100); });
  // Close runs what is still queued, so the value 100 arrives as entry 101 without a pump. A later
  // Post returns false and its callable is dropped.
  UiQueue().Close();
  EXPECT_EQ(ran.size(), 101u);
  EXPECT_FALSE(UiQueue().Post([&] { ran.push_back(102); }));
}

TEST_F(KitTest, FormsStopJoinAndDrainTheirWorkersOnClose) {
  UiQueue().Open();
  auto form = std::make_unique<TTestForm>();
  form->Show();
  int shown = 0, last = -1, updates = 0;
  TProgressMerger progress([&](int value) {
    ++shown;
    last = value;
  });
  bool stopped = false;
  // The counter and the flag are plain variables written by the worker. The test reads them only
  // after Close has joined the thread, which makes their final values visible here.
  form->Workers.Start([&](std::stop_token stop) {
    while (!stop.stop_requested()) progress.Update(++updates);
    stopped = true;
  });
  EXPECT_TRUE(PumpUntil([&] { return shown >= 3; }));
  // The order inside Close is what counts: stop, join, then run what the worker left in the queue.
  // If the queue were dropped, last would stay behind updates.
  form->Close();
  EXPECT_TRUE(stopped) << "closing joined the worker";
  EXPECT_FALSE(form->Workers.Running());
  EXPECT_EQ(last, updates) << "the last value reached the UI before the windows went";
  // Updates that arrive before the UI has shown the previous one replace each other, so fewer
  // values are shown than were sent, though never the last one missing.
  EXPECT_LT(shown, updates) << "a fast worker's updates were merged";

  // The new form is complete before the assignment destroys the old one. An exception that leaves
  // a worker must end up in the error handler, as one from a click does, and not end the process.
  form = std::make_unique<TTestForm>();
  form->Workers.Start([](std::stop_token) { throw std::runtime_error("The worker failed."); });
  EXPECT_TRUE(PumpUntil([&] { return !errors.empty(); }));
  EXPECT_EQ(errors, std::vector<std::string>{"The worker failed."});
}

TEST_F(KitTest, TimersRunFromTheMessageLoop) {
  TTimer timer;
  int fired = 0;
  timer.OnTimer = [&] { ++fired; };
  timer.SetInterval(10);
  timer.SetEnabled(true);
  EXPECT_TRUE(PumpUntil([&] { return fired >= 3; }));
  timer.SetEnabled(false);
  EXPECT_FALSE(timer.Enabled());
}

// A preview's host may destroy the form's window while the form is still being made: the
// program's loop must not wait for a window that is already gone.
TEST_F(KitTest, RunEndsAtOnceForAFormWhoseWindowIsGone) {
  TTestForm form;
  // Destroys the window directly and not through Close, as a foreign host would.
  DestroyWindow(form.Handle());
  bool hung = false;
  TTimer guard;  // ends a hung loop so the failure is reported instead of waiting forever
  // Terminate is called only if Run is still going after five seconds. Checking hung separately
  // tells a normal return from one forced by this timer.
  guard.OnTimer = [&] {
    hung = true;
    Application().Terminate();
  };
  guard.SetInterval(5000);
  guard.SetEnabled(true);
  Application().Run(form);
  EXPECT_FALSE(hung);
  EXPECT_FALSE(Application().Terminated()) << "nothing else told the program to end";
}

TEST(Theme, FileValuesReplaceBuiltInsAndBadOnesAreIgnored) {
  std::string file = FreshTestFolder("kit_theme") + "\\theme-test.sui";
  // Binary mode keeps the line ends as written. Border has blanks around its numbers, which must
  // be ignored, while the next three entries are each wrong in their own way: a value above 255, a
  // missing third number and a word.
  std::ofstream(file, std::ios::binary) << "[Colors]\r\n"
                                           "Face=1,2,3\r\n"
                                           "Border= 10 , 20 , 30 \r\n"
                                           "Selection=300,0,0\r\n"
                                           "DropButton=1,2\r\n"
                                           "Link=blue\r\n"
                                           "[Fonts]\r\n"
                                           "Control=Tahoma,9\r\n"
                                           "Title=Verdana,10,bold\r\n";
  TTheme theme;
  // Bad entries don't make loading fail. Each one leaves only its own colour at the built-in
  // value, and the good entries around it are still taken.
  ASSERT_TRUE(theme.LoadFromFile(file));
  EXPECT_EQ(theme.Face, RGB(1, 2, 3));
  EXPECT_EQ(theme.Border, RGB(10, 20, 30));
  EXPECT_EQ(theme.Selection, RGB(57, 115, 196));
  EXPECT_EQ(theme.DropButton, RGB(218, 228, 246));
  EXPECT_EQ(theme.Link, RGB(0, 0, 255));
  EXPECT_EQ(theme.ControlFont.Name, "Tahoma");
  EXPECT_EQ(theme.ControlFont.Points, 9);
  EXPECT_FALSE(theme.ControlFont.Bold);
  EXPECT_EQ(theme.TitleFont.Name, "Verdana");
  EXPECT_TRUE(theme.TitleFont.Bold);
  DeleteFileA(file.c_str());

  TTheme shipped;
  // The name is relative, so the test depends on being run from the folder that holds the theme
  // file.
  ASSERT_TRUE(shipped.LoadFromFile("quillora.sui"));
  EXPECT_TRUE(shipped == TTheme()) << "the theme file beside the sources spells out the built-in values";

  // The theme makes each brush, pen and font once and frees them when it goes.
  auto owner = std::make_unique<TTheme>();
  // The same request must return the same handle, because drawing code asks for these objects at
  // every paint and never frees them. Each property that was asked for, such as the width of a
  // pen, is part of the key.
  HBRUSH brush = owner->Gdi.Brush(RGB(1, 2, 3));
  HPEN pen = owner->Gdi.Pen(RGB(1, 2, 3), 1);
  HFONT font = owner->Gdi.Font(owner->ControlFont, true, kDesignDpi);
  EXPECT_EQ(owner->Gdi.Brush(RGB(1, 2, 3)), brush);
  EXPECT_EQ(owner->Gdi.Pen(RGB(1, 2, 3), 1), pen);
  EXPECT_NE(owner->Gdi.Pen(RGB(1, 2, 3), 2), pen) << "each width its own pen";
  EXPECT_EQ(owner->Gdi.Font(owner->ControlFont, true, kDesignDpi), font);
  EXPECT_NE(owner->Gdi.Font(owner->ControlFont, false, kDesignDpi), font);
  EXPECT_EQ(GetObjectType(brush), static_cast<DWORD>(OBJ_BRUSH));
  // Copying a theme copies its values but not its handles. Shared handles would be freed by
  // whichever theme goes first and leave the other with dead ones.
  TTheme copy = *owner;
  EXPECT_NE(copy.Gdi.Brush(RGB(1, 2, 3)), brush) << "a copy makes its own";
  owner.reset();
  // GetObjectType returns 0 for a handle that is no longer valid, which proves that the theme
  // freed its objects.
  EXPECT_EQ(GetObjectType(brush), 0u);
  EXPECT_EQ(GetObjectType(pen), 0u);
  EXPECT_EQ(GetObjectType(font), 0u);

  TTheme missing;
  // The file was deleted above, so this load finds nothing. That counts as success, because a
  // program without a theme file runs on the built-in values.
  EXPECT_TRUE(missing.LoadFromFile(file));  // a missing file keeps every built-in value
  EXPECT_EQ(missing.Face, RGB(231, 231, 231));
  EXPECT_EQ(ThemeFileBeside("C:\\Program Files\\Quillora\\Quillora.exe"), "C:\\Program Files\\Quillora\\quillora.sui");
}

}  // namespace
