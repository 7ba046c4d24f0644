/*
 * Checks how dialogs, edit boxes, the keyboard hook and the file choosers behave, mostly without a
 * screen. Headless tests queue a scripted answer before they open a dialog or message box, then
 * read back the log of what was shown. Those queues and logs, like the message queue and the
 * active window, outlive a single test, so tests drain them before counting and clean up
 * afterwards. The last tests switch to a real display instead, where a second thread finds the
 * dialog's window by its caption and types into it while the test's own thread blocks in the
 * dialog.
 */
#include <SDL.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <thread>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "foundation/dialog.h"
#include "foundation/sjis_literal.h"
#include "platform/backend.h"
#include "platform/window_sdl.h"
#include "platform/encoding.h"
#include "platform/files.h"
#include "platform/keyboard.h"
#include "platform/msgbox.h"
#include "support/test_support.h"

namespace {

using platform::WindowHandle;

// A dialog of one edit with its label and OK, as the name entry is made.
platform::DialogTemplate EditTemplate() {
  using platform::ItemKind;
  // The order of the items matters: the name entry test expects the logged texts in this order,
  // and it checks the edit's pixel position against the 75 and 12 given here.
  return {102,
          "",
          110,
          65,
          true,
          {
              {1075, ItemKind::Icon, "", 7, 7, 20, 21},
              {1003, ItemKind::Edit, "", 75, 12, 24, 14},
              {1000, ItemKind::DefaultButton, "OK", 30, 35, 50, 18},
              {1007, ItemKind::Static, "登録名(3文字まで)"_sj, 15, 15, 56, 16},
          }};
}

// A hidden dialog of only an icon, as the file selection is made.
platform::DialogTemplate IconTemplate() {
  return {104, "ファイルの選択"_sj, 53, 35, false, {{1075, platform::ItemKind::Icon, "", 7, 7, 20, 21}}};
}

// Makes n lines of one "A" with a break between lines but none after the last. Lines(32) is
// therefore 32 + 31 * 2 = 94 bytes, which is where the caret must land when a 33rd line is
// refused.
std::string Lines(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += i ? "\r\nA" : "A";
  return s;
}

TEST(EditChange, WrapsRefusesAndKeepsTheSelectionOnCharacters) {
  // The numbers are the text limit, the characters per line, the number of lines, and whether a
  // double-byte character counts as one. A zero for line length and line count means no wrapping,
  // as the last case shows.
  const EditRules ten{4096, 10, 32, 0};
  const EditRules tenDouble{4096, 10, 32, 1};
  const EditRules fiveDouble{4096, 5, 32, 1};
  struct Case {
    const char* name;
    EditRules rules;
    // The text and selection just after the change, before any rule is applied. Offsets are in
    // bytes, so a break counts two: wrapping "AAAAAAAAAAX" with the caret at 11 moves the caret to
    // 13.
    EditText now;
    // The text before the change, which is what comes back when the change is refused, as with a
    // 33rd line or a backspace that would join onto a full line.
    std::string previous;
    // Tells two identical texts apart. "AAAAAAAAAAB" with the caret at 10 is refused after a
    // backspace, and the caret stays at 10. After another key it wraps again, and the caret
    // follows its text to 12.
    bool backspace;
    EditText want;
  } cases[] = {
      {"11th character starts a new line",
       ten,
       {"AAAAAAAAAAX", 11, 11},
       "AAAAAAAAAA",
       false,
       {"AAAAAAAAAA\r\nX", 13, 13}},
      {"typing inside a full line pushes its last character down into the next line",
       ten,
       {"AAAAXAAAAAB\r\nCC", 5, 5},
       "AAAAAAAAAB\r\nCC",
       false,
       {"AAAAXAAAAA\r\nBCC", 5, 5}},
      {"a caret in the next line follows its text",
       ten,
       {"AAAAXAAAAAB\r\nCC", 14, 14},
       "AAAAAAAAAB\r\nCC",
       false,
       {"AAAAXAAAAA\r\nBCC", 14, 14}},
      {"the reflow runs on down the lines",
       EditRules{4096, 2, 32, 0},
       {"XAB\r\nCD", 1, 1},
       "AB\r\nCD",
       false,
       {"XA\r\nBC\r\nD", 1, 1}},
      {"a 33rd line is refused", ten, {Lines(32) + "\r\n", 96, 96}, Lines(32), false, {Lines(32), 94, 94}},
      {"five double-byte characters count five",
       fiveDouble,
       {"表表表表表"_sj, 10, 10},
       "表表表表"_sj,
       false,
       {"表表表表表"_sj, 10, 10}},
      {"a sixth moves on whole",
       fiveDouble,
       {"表表表表表表"_sj, 12, 12},
       "表表表表表"_sj,
       false,
       {"表表表表表\r\n表"_sj, 14, 14}},
      {"bytes count without double-byte mode, cut on a character",
       EditRules{4096, 5, 32, 0},
       {"表表表"_sj, 6, 6},
       "表表"_sj,
       false,
       {"表表\r\n表"_sj, 8, 8}},
      {"backspace under a full line is refused",
       ten,
       {"AAAAAAAAAAB", 10, 10},
       "AAAAAAAAAA\r\nB",
       true,
       {"AAAAAAAAAA\r\nB", 10, 10}},
      {"backspace under a full double-byte line is refused",
       tenDouble,
       {"表表表表表表表表表表B"_sj, 20, 20},
       "表表表表表表表表表表\r\nB"_sj,
       true,
       {"表表表表表表表表表表\r\nB"_sj, 20, 20}},
      {"backspace under a shorter line joins", ten, {"AAAAB", 4, 4}, "AAAA\r\nB", true, {"AAAAB", 4, 4}},
      {"a join by another key wraps again",
       ten,
       {"AAAAAAAAAAB", 10, 10},
       "AAAAAAAAAA\r\nB",
       false,
       {"AAAAAAAAAA\r\nB", 12, 12}},
      {"a selection on the second byte of a break moves past it",
       ten,
       {"AB\r\nC", 3, 3},
       "AB\r\nC",
       false,
       {"AB\r\nC", 4, 4}},
      {"a selection past the end comes back to it", ten, {"AB", 1, 9}, "AB", false, {"AB", 1, 2}},
      {"no limits: left as it is",
       EditRules{4096, 0, 0, 0},
       {"AAAAAAAAAAAAAAAAAAAAAAAA", 3, 3},
       "",
       false,
       {"AAAAAAAAAAAAAAAAAAAAAAAA", 3, 3}},
  };
  // The cases are independent, since each passes its own previous text. Text and both selection
  // ends are compared separately, so a failure names the case and shows which of the three went
  // wrong.
  for (const Case& c : cases) {
    EditText got = EditOnChange(c.now, c.previous, c.rules, false, c.backspace);
    EXPECT_EQ(got.text, c.want.text) << c.name;
    EXPECT_EQ(got.selStart, c.want.selStart) << c.name;
    EXPECT_EQ(got.selEnd, c.want.selEnd) << c.name;
  }
}

TEST(EditChange, ReadingNeverCutsACharacterInHalf) {
  struct Case {
    // A limit of 3 leaves room for 5 bytes in double-byte mode and 3 bytes otherwise. "AA表表" is 6
    // bytes long; a cut at 5 would split the last character, so only the 4 bytes of "AA表" remain.
    int limit, doubleByte;
    std::string text, want;
  } cases[] = {
      {3, 1, "表表表"_sj, "表表"_sj},  // 5 bytes hold two characters, not two and a half
      {3, 1, "A表表"_sj, "A表表"_sj}, {3, 1, "AA表表"_sj, "AA表"_sj}, {3, 1, "ABCDEFG", "ABCDE"},
      {3, 0, "AB表"_sj, "AB"},        {3, 0, "ABCD", "ABC"},
  };
  for (const Case& c : cases) {
    // The cut works in place, so it gets a copy and the failure message can still show the
    // original text.
    std::string t = c.text;
    CutEditText(t, EditRules{c.limit, 1024, 32, c.doubleByte});
    EXPECT_EQ(t, c.want) << c.text;
  }
}

TEST(ConfirmExit, AsksInTheChosenLanguageAndAnswersYesOnly) {
  // Drops boxes logged by earlier tests, since the count below must cover just the two opened
  // here.
  platform::TakeShownBoxes();
  // The answer has to be queued before the call, because ConfirmExit returns only once its box has
  // been answered.
  platform::PushBoxAnswer(platform::IDYES);
  EXPECT_TRUE(ConfirmExit({}, true));
  platform::PushBoxAnswer(platform::IDNO);
  EXPECT_FALSE(ConfirmExit({}, false));
  auto shown = platform::TakeShownBoxes();
  // Stops the test here if a box is absent, as the lines below index into the log.
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].text, "Would you like to quit?\n");
  EXPECT_EQ(shown[0].caption, "End confirmation");
  EXPECT_EQ(shown[0].type, platform::MB_YESNO);
  EXPECT_EQ(shown[1].text, "終了しますか？\n"_sj);
  EXPECT_EQ(shown[1].caption, "終了確認"_sj);
}

struct Posted {
  uint32_t message;
  uintptr_t vk;
};
// Empties the message queue and returns its contents in order of arrival. The true argument
// removes each message as it is read; without that the loop would keep finding the same one. Tests
// also call it just to discard leftovers.
std::vector<Posted> TakePosted() {
  std::vector<Posted> out;
  platform::Message m;
  while (platform::PeekMessage(m, true)) out.push_back({m.message, m.wParam});
  return out;
}

class HookTest : public testing::Test {
 protected:
  void SetUp() override {
    // Messages left by an earlier test would otherwise show up in the first list this test
    // compares.
    TakePosted();
    window = platform::CreateWindowObject([](WindowHandle, uint32_t, uintptr_t, intptr_t) -> intptr_t { return 0; });
    platform::SetActiveWindow(window);
  }
  void TearDown() override {
    // The hook, the composition and the active window all refer to this window, so they are
    // cleared before it is destroyed.
    UnhookKeyboard();
    platform::SetComposition(window, "");
    platform::SetActiveWindow({});
    platform::DestroyWindowObject(window);
    TakePosted();
  }
  // Calls the hook procedure directly, as the system would for a key press. A result of 1 means
  // the key was swallowed and 0 that it goes on. In the last argument, the low bits hold the
  // repeat count and a clear top bit means the key is going down.
  static intptr_t Down(int vk) { return KeyboardHookProc(0, static_cast<uintptr_t>(vk), 1); }
  // The two top bits mark a key that was down and is now being released; the low 1 is the repeat
  // count again.
  static intptr_t Up(int vk) { return KeyboardHookProc(0, static_cast<uintptr_t>(vk), intptr_t(0xC0000001)); }
  WindowHandle window;
};

// No cHook is set here, so this is the procedure's behaviour for a plain active window. Escape
// must get through during a composition, where the input method needs it, and nothing may be
// posted in either case.
TEST_F(HookTest, EscapeIsSwallowedInAWindowWithoutAHookUnlessComposing) {
  EXPECT_EQ(Down(platform::VK_ESCAPE), 1);
  EXPECT_EQ(Down('A'), 0);
  platform::SetComposition(window, "か"_sj);
  EXPECT_EQ(Down(platform::VK_ESCAPE), 0);
  EXPECT_TRUE(TakePosted().empty());
}

TEST_F(HookTest, PassKeysAreRepostedTabIsKeptAndEnterIsLeftToTheComposition) {
  cHook hook;
  ASSERT_TRUE(hook.Set(window, 0));
  EXPECT_TRUE(platform::HasKeyboardHook());
  // The first six keys come back as UM_PASSKEY. Tab posts nothing, and 'Z' and the key after F8
  // are posted as ordinary key-downs. The procedure returns 0 for all nine, so its result does not
  // tell them apart; the posted messages do.
  for (int vk :
       {int(platform::VK_SPACE), int(platform::VK_LEFT), int(platform::VK_DOWN), int(platform::VK_DELETE),
        int(platform::VK_F1), int(platform::VK_F1) + 7, int(platform::VK_TAB), int('Z'), int(platform::VK_F1) + 8})
    EXPECT_EQ(Down(vk), 0);
  // While composing, Return posts nothing and Space is posted as a plain key-down, not as a pass
  // key. The single Return in the expected list is therefore the press made after the composition
  // is cleared.
  platform::SetComposition(window, "か"_sj);
  Down(platform::VK_RETURN);
  Down(platform::VK_SPACE);  // the input method's key while composing
  platform::SetComposition(window, "");
  Down(platform::VK_RETURN);
  const std::vector<std::pair<uint32_t, uintptr_t>> want = {
      {UM_PASSKEY, platform::VK_SPACE},
      {UM_PASSKEY, platform::VK_LEFT},
      {UM_PASSKEY, platform::VK_DOWN},
      {UM_PASSKEY, platform::VK_DELETE},
      {UM_PASSKEY, platform::VK_F1},
      {UM_PASSKEY, platform::VK_F1 + 7},
      {platform::WM_KEYDOWN, 'Z'},
      {platform::WM_KEYDOWN, platform::VK_F1 + 8},
      {platform::WM_KEYDOWN, platform::VK_SPACE},
      {platform::WM_KEYDOWN, platform::VK_RETURN},
  };
  std::vector<std::pair<uint32_t, uintptr_t>> got;
  for (const Posted& p : TakePosted()) got.emplace_back(p.message, p.vk);
  EXPECT_EQ(got, want);
}

TEST_F(HookTest, AModelessHookDropsKeysWhileCtrlIsHeld) {
  cHook hook;
  // The 1 turns on the dropping of keys held with Ctrl; the test above passes 0. Ctrl's own press
  // and release still get posted, while 'C' vanishes both down and up. 'D', pressed after the
  // release, arrives again.
  ASSERT_TRUE(hook.Set(window, 1));
  Down(platform::VK_CONTROL);
  Down('C');
  Up('C');
  Up(platform::VK_CONTROL);
  Down('D');
  std::vector<std::pair<uint32_t, uintptr_t>> got;
  for (const Posted& p : TakePosted()) got.emplace_back(p.message, p.vk);
  const std::vector<std::pair<uint32_t, uintptr_t>> want = {
      {platform::WM_KEYDOWN, platform::VK_CONTROL},
      {platform::WM_KEYUP, platform::VK_CONTROL},
      {platform::WM_KEYDOWN, 'D'},
  };
  EXPECT_EQ(got, want);
}

// The name entry as the front end builds it on the framework.
class NameDialog : public cDialog {
 public:
  // Keeps a reference to the caller's string, not a copy. The string must outlive the dialog, and
  // the result is written straight into it.
  NameDialog(std::string& name, int doubleByte, std::string caption = "")
      : name_(name), doubleByte_(doubleByte), caption_(std::move(caption)) {
    SetupDialog(102, nullptr, 1, nullptr);
  }
  platform::DialogTemplate Template() const override { return EditTemplate(); }
  void OnInitDialog(uintptr_t wParam, intptr_t lParam) override {
    cDialog::OnInitDialog(wParam, lParam);
    // An empty caption leaves the template's in place. The display tests pass one because they
    // find the window by it.
    if (!caption_.empty()) platform::SetItemText(m_hWnd, caption_);
    EditAttach a;
    a.nId = 1003;
    a.pText = &name_;
    // With the limit at 3, the edit holds three single bytes, or five bytes in double-byte mode.
    a.nTextLimit = 3;
    a.bDoubleByte = doubleByte_;
    edit_.Attach(this, a);
    AddControl(&edit_);
    // Puts the current name into the edit, so it has to come after the edit is attached and added.
    // The log of the shown dialog proves it by holding "OLD".
    UpdateControls();
    platform::SetFocusItem(edit_.m_hWnd);
    // Selects from the start to the largest int, past the end of any name, so that the first typed
    // character replaces the old name.
    platform::SetEditSel(edit_.m_hWnd, 0, 2147483647);
  }
  // The low word carries the id of the control, and 1000 is OK. Only this path reads the edit back
  // into the name; cancelling goes to the base class, which is why "KEEP" survives further down.
  void OnCommand(uintptr_t wParam, intptr_t lParam) override {
    if (platform::LowWord(wParam) == 1000) {
      ReadControls();
      End(1);
      return;
    }
    cDialog::OnCommand(wParam, lParam);
  }

 private:
  std::string& name_;
  int doubleByte_;
  std::string caption_;

 public:
  // Public so that the test can compare the edit's position with the template.
  cEdit edit_;
};

TEST(HeadlessDialog, NameEntryTakesTheScriptedTextWithinItsLimitAndIsLogged) {
  platform::TakeShownDialogs();
  struct Case {
    int doubleByte;
    std::string typed, want;
  } cases[] = {{0, "ABCD", "ABC"}, {1, "表表表"_sj, "表表"_sj}, {1, "AB表"_sj, "AB表"_sj}};
  for (const Case& c : cases) {
    std::string name = "OLD";
    // The answer is a list of texts by control id, followed by the command that ends the dialog,
    // here OK.
    platform::PushDialogAnswer({{{1003, c.typed}}, 1000});
    NameDialog dialog(name, c.doubleByte);
    // The value given to End in OnCommand comes back as the result of DoModal.
    EXPECT_EQ(dialog.DoModal(0), 1);
    EXPECT_EQ(name, c.want) << c.typed;
    // The edit stood where the template puts it in the client area.
    EXPECT_EQ(dialog.edit_.m_nX, platform::DialogUnitsToPixelsX(75));
    EXPECT_EQ(dialog.edit_.m_nY, platform::DialogUnitsToPixelsY(12));
    EXPECT_FALSE(dialog.m_hWnd);
  }
  EXPECT_FALSE(IsKeyboardHooked());  // the dialog's hook goes with it
  auto shown = platform::TakeShownDialogs();
  ASSERT_EQ(shown.size(), 3u);
  // The log holds the texts as they stood when the dialog opened, before the scripted answer was
  // entered. That is why 1003 reads "OLD" and not "ABCD".
  std::vector<std::pair<int, std::string>> want = {
      {1075, ""}, {1003, "OLD"}, {1000, "OK"}, {1007, "登録名(3文字まで)"_sj}};
  EXPECT_EQ(shown[0].texts, want);
  EXPECT_EQ(shown[0].result, 1);

  // Closed without OK: the name stays.
  std::string name = "KEEP";
  platform::PushDialogAnswer({{{1003, "XYZ"}}, platform::IDCANCEL});
  NameDialog dialog(name, 0);
  dialog.DoModal(0);
  EXPECT_EQ(name, "KEEP");
  platform::TakeShownDialogs();
}

TEST(HeadlessDialog, AModalDialogHidesAndDisablesItsGroupWhileItRuns) {
  class Probe : public cDialog {
   public:
    explicit Probe(cCtrlGroup* g) { SetupDialog(104, nullptr, 1, g); }
    platform::DialogTemplate Template() const override { return IconTemplate(); }
    void OnInitDialog(uintptr_t w, intptr_t l) override {
      cDialog::OnInitDialog(w, l);
      // Ends the dialog while it is still being set up, so DoModal returns 7 with no scripted
      // answer queued.
      End(7);
    }
  };
  cWindow owner;
  cCtrlGroup group;
  // The group stores a plain pointer, so the owner window is declared first and outlives its use
  // here.
  group.m_Windows.push_back(&owner);
  Probe probe(&group);
  EXPECT_EQ(probe.DoModal(4), 7);
  EXPECT_EQ(owner.m_dwStyle & platform::WS_DISABLED, 0u);  // enabled again afterwards
  Probe again(&group);
  EXPECT_EQ(again.DoModal(4), 7);
  EXPECT_EQ(probe.DoModal(0), 7);  // a finished dialog runs again
  platform::TakeShownDialogs();
}

// A control that says what reached it.
class ProbeControl : public cControl {
 public:
  // The three probes write to one shared log, which records the order of calls across controls as
  // well as within each. The type decides which notification codes a control responds to.
  ProbeControl(std::vector<std::string>& log, int id, int type) : log_(log) {
    m_nId = static_cast<uint16_t>(id);
    m_nType = type;
  }
  void OnChange() override { Say("change"); }
  void OnKillFocus() override { Say("kill"); }
  void OnRedraw() override { Say("redraw"); }
  void OnKeyDown(int vk, intptr_t, int) override { Say("key " + std::to_string(vk)); }

 private:
  void Say(const std::string& what) { log_.push_back(what + " " + std::to_string(m_nId)); }
  std::vector<std::string>& log_;
};

TEST(HeadlessDialog, NotificationsScrollKeysAndTheDialogsOwnScrollBars) {
  using namespace platform;
  class Probe : public cDialog {
   public:
    Probe() {
      SetupDialog(104, nullptr, 1, nullptr);
      m_nScrollBars = 3;
    }
    platform::DialogTemplate Template() const override { return IconTemplate(); }
    void OnScrolled() override { ++scrolled; }
    void OnInitDialog(uintptr_t w, intptr_t l) override {
      cDialog::OnInitDialog(w, l);
      for (ProbeControl* c : {&edit, &list7, &list8}) AddControl(c);
      // Each command packs the control id in the low word and the notification code in the high
      // word. The same code means different things by type: 1 is a change for id 6 but nothing for
      // the edit, and 5 is a lost focus for id 7 but nothing for id 6.
      const uintptr_t commands[] = {
          5u | (EN_UPDATE << 16), 5u | (EN_KILLFOCUS << 16), 5u | (1u << 16),
          6u | (1u << 16),        6u | (5u << 16),           7u | (5u << 16),
      };
      for (uintptr_t c : commands) OnCommand(c, 0);
      // The scroll keys become scroll requests on the dialog's bars.
      TakePosted();
      for (int vk :
           std::initializer_list<int>{VK_PRIOR, VK_NEXT, VK_END, VK_HOME, VK_LEFT, VK_UP, VK_RIGHT, VK_DOWN, int('A')})
        HandleMessage(m_hWnd, WM_KEYDOWN, static_cast<uintptr_t>(vk), 0);
      for (const Posted& p : TakePosted()) keys.emplace_back(p.message, p.vk);
      // The vertical bar: a page of 10 over 0-100.
      ScrollInfo range;
      range.max = 100;
      range.page = 10;
      SetScrollInfo(m_VScroll.m_hWnd, SB_CTL, SIF_RANGE | SIF_PAGE, range, true);
      // A scroll message names its bar by handle in the last argument, which is how the dialog
      // knows which bar to move.
      const intptr_t bar = static_cast<intptr_t>(m_VScroll.m_hWnd.id);
      for (int request : {SB_PAGEDOWN, SB_LINEDOWN, SB_LINEUP, SB_BOTTOM, SB_LINEDOWN, SB_TOP, SB_LINEUP}) {
        HandleMessage(m_hWnd, WM_VSCROLL, static_cast<uintptr_t>(request), bar);
        ScrollInfo now;
        GetScrollInfo(m_VScroll.m_hWnd, SB_CTL, now);
        positions.push_back(now.pos);
      }
      End(0);
    }
    std::vector<std::string> log;
    // The names follow the control type, not the id: list7 has id 6 and list8 has id 7. The
    // "redraw 7" entries in the log therefore belong to list8.
    ProbeControl edit{log, 5, CTRL_EDIT}, list7{log, 6, CTRL_LIST7}, list8{log, 7, CTRL_LIST8};
    std::vector<std::pair<uint32_t, uintptr_t>> keys;
    std::vector<int> positions;
    int scrolled = 0;
  } probe;
  probe.DoModal(0);
  // Each command goes to the control of its id that takes it; every
  // type-8 control is redrawn after every command.
  ASSERT_EQ(probe.log.size(), 10u + 9 * 3);
  EXPECT_EQ(std::vector<std::string>(probe.log.begin(), probe.log.begin() + 10),
            (std::vector<std::string>{"change 5", "redraw 7", "kill 5", "redraw 7", "redraw 7", "change 6", "redraw 7",
                                      "redraw 7", "kill 7", "redraw 7"}));
  // A modal dialog gives every key to every control.
  EXPECT_EQ(std::vector<std::string>(probe.log.end() - 3, probe.log.end()),
            (std::vector<std::string>{"key 65 5", "key 65 6", "key 65 7"}));
  // Eight requests for nine keys, since 'A' scrolls nothing. Home and End page the horizontal bar,
  // while Page Up and Page Down page the vertical one.
  const std::vector<std::pair<uint32_t, uintptr_t>> keys = {
      {WM_VSCROLL, SB_PAGEUP}, {WM_VSCROLL, SB_PAGEDOWN}, {WM_HSCROLL, SB_PAGEDOWN}, {WM_HSCROLL, SB_PAGEUP},
      {WM_HSCROLL, SB_LINEUP}, {WM_VSCROLL, SB_LINEUP},   {WM_HSCROLL, SB_LINEDOWN}, {WM_VSCROLL, SB_LINEDOWN},
  };
  EXPECT_EQ(probe.keys, keys);
  // The furthest position is 100 - 10 + 1 = 91, where the last page ends exactly at the maximum. A
  // page down goes from 0 to 10, the line steps to 11 and back to 10, and the bottom is 91. A line
  // down there, or a line up at 0, changes nothing.
  EXPECT_EQ(probe.positions, (std::vector<int>{10, 11, 10, 91, 91, 0, 0}));
  // Seven requests but five calls: the two that hit an end did not move the bar, so OnScrolled was
  // not called for them.
  EXPECT_EQ(probe.scrolled, 5);
  platform::TakeShownDialogs();
}

TEST(HeadlessDialog, AModelessDialogJoinsItsOpenListUntilItEnds) {
  class Tool : public cDialog {
   public:
    explicit Tool(cDialogList* open) { SetupDialog(102, nullptr, 1, open); }
    platform::DialogTemplate Template() const override { return EditTemplate(); }
  };
  platform::TakeShownDialogs();
  // Declared outside the inner block so that it outlives the dialog, whose destruction takes the
  // dialog off this list.
  cDialogList open;
  {
    Tool tool(&open);
    ASSERT_TRUE(tool.CreateModeless());
    EXPECT_FALSE(tool.CreateModeless());  // one window at a time
    EXPECT_EQ(open, cDialogList{&tool});
    EXPECT_TRUE(platform::IsDialog(tool.m_hWnd));
    EXPECT_EQ(platform::TakeShownDialogs().size(), 1u);
    // Keys held with Ctrl stay away from a modeless dialog.
    EXPECT_EQ(tool.m_Hook.m_bSuppressCtrl, 1);
    // End clears the dialog's own handle, so a copy is kept to check that the window itself is
    // gone.
    const WindowHandle window = tool.m_hWnd;
    tool.End(3);
    EXPECT_FALSE(platform::IsDialog(window));
    EXPECT_FALSE(tool.m_hWnd);
    EXPECT_TRUE(open.empty());
    // An ended dialog can be opened again. It is left open here so that the end of the block tests
    // the destructor.
    ASSERT_TRUE(tool.CreateModeless());
    EXPECT_EQ(open.size(), 1u);
  }
  EXPECT_TRUE(open.empty());  // its destruction ends it too
  UnhookKeyboard();
  platform::TakeShownDialogs();
}

// A project folder with stage and replay files.
struct StageFolder {
  ScopedTempDir dir;
  StageFolder() {
    std::filesystem::create_directories(dir.path() + "/data/stg4/sub");
    // "c.txt" matches no pattern and must stay out of the list, while "Z.STG4_2" must be found
    // although its case differs from the filter's.
    for (const char* f : {"a.stg4_0", "b.rpl4_1", "c.txt", "Z.STG4_2"})
      WriteNativeFile(dir.path() + "/data/stg4/" + f, "x");
  }
  std::string Game(const std::string& rest) const { return platform::NativeToGamePath(dir.path()) + rest; }
};

// A label and its patterns, each closed by a NUL, with semicolons between patterns. It is joined
// from pieces because a single literal converted to a string would stop at the first NUL.
const std::string kStageFilter = std::string("StageFile ( *.stg4_*;*.rpl4_* )") + '\0' + "stg4_*;rpl4_*" + '\0';

TEST(FileDialog, ListsTheMatchingFilesAndJoinsAMultipleChoice) {
  StageFolder f;
  platform::TakeShownDialogs();
  // Several names are entered in quotes with spaces between them, as the name field of a chooser
  // takes them.
  platform::PushDialogAnswer({{{platform::kChooserNameId, "\"a.stg4_0\" \"b.rpl4_1\""}}, 0});
  std::string buffer = "junk";
  std::vector<std::string> paths = {"before"};
  ASSERT_TRUE(OpenFileDialog({}, buffer, 260, kStageFilter, "data\\stg4\\", "load stage file", "", 1, &paths));
  const std::string folder = f.Game("\\data\\stg4");
  // Chosen paths are added after what the list already holds, so "before" stays in front.
  EXPECT_EQ(paths, (std::vector<std::string>{"before", folder + "\\a.stg4_0", folder + "\\b.rpl4_1"}));
  // A multiple choice fills the buffer with the folder once and then the bare names, each part
  // closed by a NUL. A single choice gives one whole path instead, as the display test at the end
  // shows.
  EXPECT_EQ(buffer, folder + '\0' + "a.stg4_0" + '\0' + "b.rpl4_1" + '\0');
  auto shown = platform::TakeShownDialogs();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].caption, "load stage file");
  std::string list;
  for (auto& [id, text] : shown[0].texts)
    if (id == platform::kChooserListId) list = text;
  // Folders end with '/', as this system writes them.
  EXPECT_EQ(list, "../\nsub/\na.stg4_0\nb.rpl4_1\nZ.STG4_2");

  // Cancel: false, and the list as it was.
  platform::PushDialogAnswer({{}, platform::IDCANCEL});
  EXPECT_FALSE(OpenFileDialog({}, buffer, 260, kStageFilter, "data\\stg4\\", "t", "", 1, &paths));
  EXPECT_EQ(paths.size(), 3u);
  // Cancelling does empty the buffer, unlike the list of paths.
  EXPECT_EQ(buffer, "");
  // A name that is not there is no choice.
  platform::PushDialogAnswer({{{platform::kChooserNameId, "missing.stg4_0"}}, 0});
  // The list of paths is optional; a null pointer is accepted.
  EXPECT_FALSE(OpenFileDialog({}, buffer, 260, kStageFilter, "data\\stg4\\", "t", "", 0, nullptr));
  // A choice longer than the buffer is refused, not cut.
  platform::PushDialogAnswer({{{platform::kChooserNameId, "a.stg4_0"}}, 0});
  EXPECT_FALSE(OpenFileDialog({}, buffer, 8, kStageFilter, "data\\stg4\\", "t", "", 0, nullptr));
  platform::TakeShownDialogs();
  platform::TakeShownBoxes();
}

TEST(FileDialog, SaveAddsTheExtensionAndAsksBeforeReplacing) {
  StageFolder f;
  const std::string folder = f.Game("\\data\\stg4");
  // The buffer works both ways: it brings in the suggested name and takes back the full path, so
  // "new" returns with folder and extension added.
  std::string buffer = "new";
  platform::PushDialogAnswer({{}, 0});  // the name as given
  ASSERT_TRUE(SaveFileDialog({}, buffer, "data\\stg4\\", "save", "R ( *.rpl4_1 )", "rpl4_1", 1));
  EXPECT_EQ(buffer, folder + "\\new.rpl4_1");

  platform::TakeShownBoxes();
  platform::PushDialogAnswer({{{platform::kChooserNameId, "b"}}, 0});
  // Answers the question about replacing the file. "b" becomes "b.rpl4_1", which exists in the
  // folder, and No makes the whole call return false.
  platform::PushBoxAnswer(platform::IDNO);
  EXPECT_FALSE(SaveFileDialog({}, buffer, "data\\stg4\\", "save", "R ( *.rpl4_1 )", "rpl4_1", 0));
  auto boxes = platform::TakeShownBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  // The box must name the file with its extension, which shows that the extension is added before
  // the check for an existing file.
  EXPECT_NE(boxes[0].text.find("b.rpl4_1"), std::string::npos);
  platform::TakeShownDialogs();
}

// ---- on a real display ----

class RealDialog : public testing::Test {
 protected:
  void SetUp() override {
    // The keys go to the focused window: the dialog gets a display of its
    // own.
    display_ = std::make_unique<ScopedXDisplay>();
    // TearDown still runs after a skip, although no typing thread was started; hence its test for
    // a joinable thread.
    if (const std::string why = display_->Missing(); !why.empty()) GTEST_SKIP() << why;
    platform::SetHeadless(false);
  }
  void TearDown() override {
    // The order matters. The flag lets the typing thread leave its loops, the join waits for it,
    // and only then may the display it uses go away.
    stop = true;
    if (typist.joinable()) typist.join();
    platform::SetHeadless(true);
    display_.reset();
  }
  std::unique_ptr<ScopedXDisplay> display_;
  // Finds the window by its caption once it shows, gives it the keyboard,
  // commits the texts (UTF-8) to it as an input method does and then runs
  // the xdotool commands on it.
  void TypeInto(const std::string& caption, const std::vector<std::string>& commands,
                const std::vector<std::string>& texts = {}) {
    // The caption and lists are captured by value because TypeInto returns at once, while the
    // thread goes on reading them.
    typist = std::thread([this, caption, commands, texts] {
      std::string id;
      // Only a mapped window can take the focus: keys sent to one found
      // before it is shown go elsewhere.
      while (!stop && id.empty()) {
        // The anchors demand the exact caption. Without them "name entry test" would also match a
        // window called "name entry test 2".
        id = RunCommand("xdotool search --onlyvisible --name '^" + caption + "$' 2>/dev/null | head -n 1");
        id = id.substr(0, id.find_first_of("\r\n"));
        if (id.empty()) usleep(20000);
      }
      // The keys go where the keyboard's focus is: typed once the window
      // has it.
      for (std::string focus; !stop && focus != id; usleep(20000)) {
        RunCommand("xdotool windowfocus --sync " + id + " 2>/dev/null");
        focus = RunCommand("xdotool getwindowfocus 2>/dev/null");
        focus = focus.substr(0, focus.find_first_of("\r\n"));
      }
      // Characters the keyboard lacks come from an input method: text events
      // of the window, all in its queue before the keys that follow.
      std::vector<SDL_Event> events;
      for (const std::string& text : texts) {
        SDL_Event e{};
        e.type = SDL_TEXTINPUT;
        // The event carries the window's id so that it counts as input for the dialog now active.
        e.text.windowID = SDL_GetWindowID(platform::GetSdlWindow(platform::GetActiveWindow()));
        // An SDL text event has a small fixed buffer; snprintf cuts a longer text to fit and keeps
        // the closing NUL.
        std::snprintf(e.text.text, sizeof e.text.text, "%s", text.c_str());
        events.push_back(e);
      }
      // Adds the events in a single call. The two zeros are a type range, which SDL does not use
      // when adding.
      if (!events.empty() && !stop) SDL_PeepEvents(events.data(), static_cast<int>(events.size()), SDL_ADDEVENT, 0, 0);
      for (const std::string& c : commands)
        if (!stop) RunCommand("xdotool " + c + " 2>/dev/null");
      // A dialog the keys did not end is closed, so the test fails instead
      // of waiting for ever.
      for (int i = 0; i < 1200 && !stop; ++i) usleep(50000);
      // Reached after 1200 waits of 50 ms, about a minute. The close message makes DoModal return
      // on the test's thread.
      if (!stop) platform::PostMessageTo(platform::GetActiveWindow(), platform::WM_CLOSE);
    });
  }
  // Written by the test's thread and read by the typing thread, hence atomic.
  std::atomic<bool> stop{false};
  std::thread typist;
};

TEST_F(RealDialog, NameEntryTakesTypedTextAsShiftJis) {
  {
    std::string name = "OLD";
    NameDialog dialog(name, 0, "name entry test");
    // Everything selected at the start: typing replaces the old name; the
    // fourth letter does not fit.
    TypeInto("name entry test", {"type ABCD", "key BackSpace", "type Z", "key Return"});
    // "ABC" fills the limit and D is refused, the backspace leaves "AB", and Z makes "ABZ".
    EXPECT_EQ(dialog.DoModal(0), 1);
    // Set as soon as the dialog returns, so that the typing thread does not sit out its minute of
    // waiting.
    stop = true;
    EXPECT_EQ(name, "ABZ");
  }
  // Join first, then clear the flag: cleared earlier, the old thread might miss it. Assigning a
  // new thread over one still joinable would also end the program.
  typist.join();
  stop = false;
  // Double-byte text arrives as Shift-JIS; a character Shift-JIS lacks is
  // refused, and the third kana does not fit the five bytes.
  std::string name;
  NameDialog dialog(name, 1, "name entry test 2");
  // The literals are Shift-JIS, but SDL text events carry UTF-8, so the kana are converted on the
  // way in.
  auto utf8 = [](const char* sjis) { return platform::Cp932ToUtf8Lossy(sjis); };
  // Kana come committed by the input method: the keyboard has no key for
  // them (a key xdotool lends for one is taken back before a busy window
  // may have read it).
  TypeInto("name entry test 2", {"key Return"}, {utf8("ア"_sj), "\xC5\xB5", utf8("イ"_sj), utf8("ウ"_sj)});
  EXPECT_EQ(dialog.DoModal(0), 1);
  stop = true;
  EXPECT_EQ(name, "アイ"_sj);
}

TEST_F(RealDialog, FileChooserOpensOnTheStageFolderAndReturnsTheChosenFile) {
  StageFolder f;
  // From the name field to the list, down past "..\" and "sub\" to the
  // first stage file, then open it.
  TypeInto("load stage file", {"key Tab", "key Down", "key Down", "key Return"});
  std::string buffer;
  std::vector<std::string> paths;
  const bool chosen = OpenFileDialog({}, buffer, 260, kStageFilter, "data\\stg4\\", "load stage file", "", 0, &paths);
  // Set before the assertion, which leaves the test at once when it fails.
  stop = true;
  ASSERT_TRUE(chosen);
  EXPECT_EQ(buffer, f.Game("\\data\\stg4\\a.stg4_0"));
  // In single-choice mode the list receives the same full path as the buffer, once.
  EXPECT_EQ(paths, std::vector<std::string>{buffer});
}

}  // namespace
