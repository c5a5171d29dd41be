// The window kit on real windows (Wine, virtual display).
#include <windows.h>

#include <commctrl.h>
#include <gtest/gtest.h>

#include <fstream>
#include <stdexcept>
#include <thread>

#include "Application.h"
#include "Dialogs.h"
#include "Form.h"
#include "PopupMenu.h"
#include "Theme.h"
#include "Timer.h"
#include "UiDriver.h"
#include "UiQueue.h"

namespace {

// Before the first window: Wine then hides windows at once on a display without a manager.
struct TDisplaySetup : ::testing::Environment {
  void SetUp() override { UseUnmanagedWindows(); }
};
const auto* const kDisplaySetup = ::testing::AddGlobalTestEnvironment(new TDisplaySetup);

// Runs the application's message pump until the condition holds or the time is up.
bool PumpUntil(const std::function<bool()>& condition, DWORD timeoutMs = 10000) {
  DWORD start = GetTickCount();
  for (;;) {
    Application().ProcessMessages();
    if (condition()) return true;
    if (GetTickCount() - start >= timeoutMs) return false;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
  }
}

std::string ClassOf(HWND hwnd) {
  char name[64] = "";
  GetClassNameA(hwnd, name, sizeof name);
  std::string s = name;
  for (char& c : s) c = static_cast<char>(tolower(c));
  return s;
}

class TTestForm : public TForm {
public:
  TTestForm();
  TControl cbOption, edtName, cobChoice, tbLevel, pbWork, lbLink, lvFiles, btOther, btOk, btCancel;
  int okClicks = 0, cancelClicks = 0, otherClicks = 0, optionClicks = 0, linkClicks = 0;
  bool otherThrows = false;
  void cbOptionClick() { ++optionClicks; }
  void lbLinkClick() { ++linkClicks; }
  void btOtherClick() {
    if (otherThrows) throw std::runtime_error("The other button failed.");
    ++otherClicks;
  }
  void btOkClick() { ++okClicks; }
  void btCancelClick() { ++cancelClicks; }
};

using F = TTestForm;
constexpr TControlDef<TTestForm> kRows[] = {
    {TControlKind::Frame, nullptr, nullptr, 4, 4, 292, 160, cfNone, nullptr, nullptr},
    {TControlKind::CheckBox, &F::cbOption, "Option", 10, 10, 0, 0, cfChecked, "an option", &F::cbOptionClick},
    {TControlKind::Edit, &F::edtName, "name", 10, 40, 100, 0, cfNone, "a name", nullptr},
    {TControlKind::ComboBox, &F::cobChoice, "One\nTwo\nThree", 10, 70, 100, 0, cfNone, nullptr, nullptr},
    {TControlKind::TrackBar, &F::tbLevel, nullptr, 10, 100, 100, 21, cfNone, nullptr, nullptr},
    {TControlKind::ProgressBar, &F::pbWork, nullptr, 10, 130, 100, 16, cfNone, nullptr, nullptr},
    {TControlKind::Label, &F::lbLink, "Home", 150, 10, 0, 0, cfLink, nullptr, &F::lbLinkClick},
    {TControlKind::ListView, &F::lvFiles, nullptr, 150, 40, 140, 100, cfNone, nullptr, nullptr},
    {TControlKind::Button, &F::btOther, "Other", 20, 170, 0, 0, cfNone, nullptr, &F::btOtherClick},
    {TControlKind::Button, &F::btOk, "&OK", 120, 170, 0, 0, cfDefault, nullptr, &F::btOkClick},
    {TControlKind::Button, &F::btCancel, "&Cancel", 210, 170, 0, 0, cfCancel, nullptr, &F::btCancelClick},
};

TTestForm::TTestForm() {
  CreateForm("Kit Test", 300, 200, TFormStyle{});
  SetBorderColor(Theme().Border);
  CreateControls(*this, kRows);
}

class TModal : public TForm {
public:
  explicit TModal(HWND owner);
  TControl btDone;
  void btDoneClick() { SetModalResult(mrOk); }
};

constexpr TControlDef<TModal> kModalRows[] = {
    {TControlKind::Button, &TModal::btDone, "Done", 20, 20, 0, 0, cfDefault, nullptr, &TModal::btDoneClick},
};

TModal::TModal(HWND owner) {
  CreateForm("Modal", 120, 80, TFormStyle{}, owner);
  CreateControls(*this, kModalRows);
}

class KitTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() { Application().Initialize(); }
  void SetUp() override {
    errors.clear();
    Application().OnError = [this](const std::string& text) { errors.push_back(text); };
  }
  void TearDown() override { Application().OnError = nullptr; }
  std::vector<std::string> errors;
};

TEST_F(KitTest, ControlsHaveTheStandardClassesAndTheirRowAsId) {
  TTestForm form;
  struct TExpect {
    TControl TTestForm::*member;
    const char* className;
    int row;
  } expected[] = {
      {&F::cbOption, "button", 1},          {&F::edtName, "edit", 2},
      {&F::cobChoice, "combobox", 3},       {&F::tbLevel, "msctls_trackbar32", 4},
      {&F::pbWork, "msctls_progress32", 5}, {&F::lbLink, "static", 6},
      {&F::lvFiles, "syslistview32", 7},    {&F::btOther, "button", 8},
      {&F::btOk, "button", 9},
  };
  for (const auto& e : expected) {
    HWND hwnd = (form.*e.member).Handle();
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
  EXPECT_EQ(r.right - r.left, 75);
  EXPECT_EQ(r.bottom - r.top, 25);
}

TEST_F(KitTest, TabOrderIsTableOrderAndHintsAreTooltips) {
  TTestForm form;
  std::vector<HWND> order;
  HWND first = GetNextDlgTabItem(form.Handle(), nullptr, FALSE);
  for (HWND h = first; h && (order.empty() || h != first); h = GetNextDlgTabItem(form.Handle(), h, FALSE))
    order.push_back(h);
  std::vector<HWND> expected{form.cbOption.Handle(), form.edtName.Handle(), form.cobChoice.Handle(),
                             form.tbLevel.Handle(),  form.lvFiles.Handle(), form.btOther.Handle(),
                             form.btOk.Handle(),     form.btCancel.Handle()};
  EXPECT_EQ(order, expected);
  HWND tooltip = nullptr;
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
  EXPECT_EQ(SendMessageA(tooltip, TTM_GETTOOLCOUNT, 0, 0), 2);
}

TEST_F(KitTest, EnterPressesTheFocusedOrDefaultButtonAndEscTheCancelButton) {
  TTestForm form;
  form.Show();
  auto press = [&](TControl& focus, WORD key) {
    focus.SetFocus();
    PostMessageA(focus.Handle(), WM_KEYDOWN, key, 0);
  };
  press(form.edtName, VK_RETURN);
  EXPECT_TRUE(PumpUntil([&] { return form.okClicks == 1; }));
  press(form.btOther, VK_RETURN);
  EXPECT_TRUE(PumpUntil([&] { return form.otherClicks == 1; }));
  press(form.edtName, VK_ESCAPE);
  EXPECT_TRUE(PumpUntil([&] { return form.cancelClicks == 1; }));
  EXPECT_EQ(form.okClicks, 1);
  // A disabled default button is not pressed.
  form.btOk.SetEnabled(false);
  press(form.edtName, VK_RETURN);
  PostMessageA(form.btOther.Handle(), BM_CLICK, 0, 0);
  EXPECT_TRUE(PumpUntil([&] { return form.otherClicks == 2; }));
  EXPECT_EQ(form.okClicks, 1);
}

TEST_F(KitTest, MessageFiltersSeeQueuedMessagesFirst) {
  TTestForm form;
  form.Show();
  int seen = 0;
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
  PostMessageA(form.edtName.Handle(), WM_KEYDOWN, VK_RETURN, 0);
  EXPECT_TRUE(PumpUntil([&] { return form.okClicks == 1; }));
  EXPECT_EQ(seen, 1);
}

TEST_F(KitTest, AnUncaughtErrorGoesToTheErrorBoxAndTheProgramGoesOn) {
  TTestForm form;
  form.Show();
  form.otherThrows = true;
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
  SendMessageA(form.lbLink.Handle(), WM_MOUSEMOVE, 0, MAKELPARAM(2, 2));
  SendMessageA(form.lbLink.Handle(), WM_MOUSEMOVE, 0, MAKELPARAM(3, 2));
  EXPECT_EQ(entered, 1) << "one enter for several moves";
  SendMessageA(form.lbLink.Handle(), WM_MOUSELEAVE, 0, 0);
  EXPECT_EQ(left, 1);
  SendMessageA(form.lbLink.Handle(), WM_MOUSEMOVE, 0, MAKELPARAM(2, 2));
  EXPECT_EQ(entered, 2);
  EXPECT_TRUE(SendMessageA(form.lbLink.Handle(), WM_SETCURSOR, reinterpret_cast<WPARAM>(form.lbLink.Handle()),
                           MAKELPARAM(HTCLIENT, WM_MOUSEMOVE)));
  EXPECT_EQ(GetCursor(), LoadCursor(nullptr, IDC_HAND));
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
  EXPECT_EQ(form.lvFiles.SelectedIndex(), -1);
  form.lvFiles.SetSelectedIndex(1);
  EXPECT_EQ(ListViewSelectedIndex(form.lvFiles.Handle()), 1);
  form.lvFiles.SetSelectedIndex(0);
  EXPECT_EQ(form.lvFiles.SelectedIndex(), 0);
  form.lvFiles.DeleteItem(0);
  EXPECT_EQ(form.lvFiles.ItemText(0), "b.swf");
  form.lvFiles.Clear();
  EXPECT_EQ(ListViewItemCount(form.lvFiles.Handle()), 0);
}

TEST_F(KitTest, SkinnedFrameKeepsTheClientSizeAndAnswersHitTests) {
  TTestForm form;
  form.Show();
  RECT client, window;
  GetClientRect(form.Handle(), &client);
  GetWindowRect(form.Handle(), &window);
  EXPECT_EQ(client.right, 300);
  EXPECT_EQ(client.bottom, 200);
  EXPECT_EQ(window.right - window.left, 300 + 2 * TForm::kBorder);
  EXPECT_EQ(window.bottom - window.top, 200 + TForm::kTitleHeight + 2 * TForm::kBorder);
  RECT work;
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
  EXPECT_NEAR((window.left + window.right) / 2, (work.left + work.right) / 2, 1);
  auto hit = [&](int x, int y) {
    return SendMessageA(form.Handle(), WM_NCHITTEST, 0, MAKELPARAM(window.left + x, window.top + y));
  };
  EXPECT_EQ(hit(150, 10), HTCAPTION);
  EXPECT_EQ(hit(15, 12), HTCLOSE);
  EXPECT_EQ(hit(34, 12), HTMINBUTTON);
  EXPECT_EQ(hit(150, 100), HTCLIENT);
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
  EXPECT_EQ(pixel(200, 1 + TForm::kTitleHeight + 190), t.Face);
  RECT ok;
  GetWindowRect(form.btOk.Handle(), &ok);
  COLORREF top = GetPixel(screen, ok.left + 10, ok.top + 2);
  EXPECT_GT(GetRValue(top), 240) << "the button face is the theme's gradient, not the classic grey";
  ReleaseDC(nullptr, screen);
}

TEST_F(KitTest, ImagePanelsTileTheirPicture) {
  class TPanelForm : public TForm {
  public:
    TPanelForm() { CreateForm("Panel", 100, 60, TFormStyle{}); }
    void Build(TControl& panel) { panel.Create(TControlKind::ImagePanel, Handle(), kFirstControlId, "", {0, 0, 100, 60}, cfWhite); }
  } form;
  TControl panel;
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
  SelectObject(dc, old);
  DeleteDC(dc);
  panel.SetPicture(bitmap, true);
  form.Show();
  RedrawWindow(panel.Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  POINT origin{0, 0};
  ClientToScreen(panel.Handle(), &origin);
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
  char folder[MAX_PATH + 1];
  GetTempPathA(sizeof folder, folder);
  std::string existing = std::string(folder) + "quillora-open-test.swf";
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
    save.DefaultExt = "exe";
    save.FileName = std::string(folder) + "quillora-save-test";
    TDialogAnswer answer("Save As", "&Save");
    EXPECT_TRUE(save.ExecuteSave(form.Handle()));
    EXPECT_EQ(save.FileName, std::string(folder) + "quillora-save-test.exe");
  }
  {
    TFileDialog cancelled;
    TDialogAnswer answer("Open", "Cancel");
    EXPECT_FALSE(cancelled.ExecuteOpen(form.Handle()));
  }
  DeleteFileA(existing.c_str());
}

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
  GetMenuItemInfoA(menu.Handle(), 1, TRUE, &info);
  m.itemData = info.dwItemData;
  ASSERT_TRUE(TPopupMenu::Measure(m));
  EXPECT_EQ(m.itemHeight, 12u);
  GetMenuItemInfoA(menu.Handle(), 0, TRUE, &info);
  m.itemData = info.dwItemData;
  ASSERT_TRUE(TPopupMenu::Measure(m));
  EXPECT_EQ(m.itemHeight, 20u);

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
  UiQueue().Close();
  EXPECT_EQ(ran.size(), 101u);
  EXPECT_FALSE(UiQueue().Post([&] { ran.push_back(102); }));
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

TEST(Theme, FileValuesReplaceBuiltInsAndBadOnesAreIgnored) {
  char folder[MAX_PATH + 1];
  GetTempPathA(sizeof folder, folder);
  std::string file = std::string(folder) + "quillora-theme-test.sui";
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
  ASSERT_TRUE(shipped.LoadFromFile("quillora.sui"));
  EXPECT_TRUE(shipped == TTheme()) << "the theme file beside the sources spells out the built-in values";

  TTheme missing;
  EXPECT_TRUE(missing.LoadFromFile(file));  // a missing file keeps every built-in value
  EXPECT_EQ(missing.Face, RGB(231, 231, 231));
  EXPECT_EQ(ThemeFileBeside("C:\\Program Files\\Quillora\\Quillora.exe"), "C:\\Program Files\\Quillora\\quillora.sui");
}

}  // namespace
