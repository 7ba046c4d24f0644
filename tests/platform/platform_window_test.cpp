#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <thread>
#include <vector>

#include "platform/backend.h"
#include "platform/joystick.h"
#include "platform/key_entry.h"
#include "platform/keyboard.h"
#include "platform/dialog.h"
#include "platform/keyboard_testing.h"
#include "platform/window.h"
#include "platform/window_sdl.h"
#include "support/hidden_windows.h"
#include "support/test_support.h"

namespace {

using platform::Message;
using platform::Rect;
using platform::WindowHandle;

struct Recorder {
  std::vector<Message> got;
  platform::WindowProc Proc() {
    return [this](WindowHandle h, uint32_t msg, uintptr_t wp, intptr_t lp) -> intptr_t {
      got.push_back(Message{h, msg, wp, lp});
      if (msg == platform::WM_GETMINMAXINFO) {
        auto* info = reinterpret_cast<platform::MinMaxInfo*>(lp);
        info->minTrackWidth = info->minTrackHeight = 100;
        info->maxTrackWidth = 640;
        info->maxTrackHeight = 480;
      }
      return 0;
    };
  }
  std::vector<uint32_t> Numbers() const {
    std::vector<uint32_t> n;
    for (const Message& m : got) n.push_back(m.message);
    return n;
  }
  bool Has(uint32_t msg) const {
    for (const Message& m : got)
      if (m.message == msg) return true;
    return false;
  }
};

// A key of the desktop pressed and let go in a window, as the library's
// events; they come in at the next pass over the events.
void PushDesktopTap(WindowHandle window, SDL_Scancode key) {
  for (const uint32_t type : {SDL_KEYDOWN, SDL_KEYUP}) {
    SDL_Event e{};
    e.type = type;
    e.key.windowID = SDL_GetWindowID(platform::GetSdlWindow(window));
    e.key.keysym.scancode = key;
    SDL_PushEvent(&e);
  }
}

void DispatchPosted() {
  Message m;
  while (platform::PeekMessage(m, true)) platform::DispatchMessage(m);
}

TEST(KeyTable, VirtualKeysMapToPhysicalKeysAndBack) {
  // Physical key numbers are the USB usage numbers of the keys.
  struct Case {
    int vk, first, second;
  } cases[] = {
      {'A', 4, 0},      {'Z', 29, 0},  {'1', 30, 0},   {'0', 39, 0},  {0x25, 80, 0}, {0x26, 82, 0},
      {0x27, 79, 0},    {0x28, 81, 0}, {0x0D, 40, 88}, {0x1B, 41, 0}, {0x20, 44, 0}, {0x10, 225, 229},
      {0x11, 224, 228}, {0x70, 58, 0}, {0x7B, 69, 0},  {0x60, 98, 0}, {0x69, 97, 0}, {0xBC, 54, 0},
  };
  for (const Case& c : cases) {
    int sc[2];
    ASSERT_TRUE(platform::VirtualKeyToScancodes(c.vk, sc)) << c.vk;
    EXPECT_EQ(sc[0], c.first) << c.vk;
    EXPECT_EQ(sc[1], c.second) << c.vk;
    EXPECT_EQ(platform::ScancodeToVirtualKey(c.first), c.vk) << c.vk;
  }
  int sc[2];
  EXPECT_FALSE(platform::VirtualKeyToScancodes(0x07, sc));
  EXPECT_FALSE(platform::VirtualKeyToScancodes(300, sc));
  EXPECT_FALSE(platform::VirtualKeyToScancodes(-1, sc));
  EXPECT_EQ(platform::ScancodeToVirtualKey(100000), 0);
}

TEST(KeyState, EitherPhysicalKeyHoldsTheVirtualKey) {
  platform::ReleaseAllKeys();
  platform::SetScancodeDown(229, true);  // right shift
  EXPECT_TRUE(platform::IsKeyDown(0x10));
  EXPECT_TRUE(platform::IsKeyDown(0xA1));
  EXPECT_FALSE(platform::IsKeyDown(0xA0));
  platform::SetScancodeDown(88, true);  // keypad enter
  EXPECT_TRUE(platform::IsKeyDown(0x0D));
  platform::SetMouseButtonDown(platform::VK_RBUTTON, true);
  EXPECT_TRUE(platform::IsKeyDown(platform::VK_RBUTTON));
  EXPECT_FALSE(platform::IsKeyDown(platform::VK_LBUTTON));
  EXPECT_FALSE(platform::IsKeyDown(0));
  EXPECT_FALSE(platform::IsKeyDown(1000));
  platform::SetScancodeDown(-4, true);  // ignored
  platform::SetScancodeDown(1 << 20, true);
  platform::ReleaseAllKeys();
  EXPECT_FALSE(platform::IsKeyDown(0x10));
  EXPECT_FALSE(platform::IsKeyDown(platform::VK_RBUTTON));
}

// Each change the window thread writes is read by the game thread: the
// writer waits until the reader has seen one before it makes the next,
// however long a loaded machine keeps the reader from running.
TEST(KeyState, AnotherThreadReadsWhatTheWindowThreadWrites) {
  platform::ReleaseAllKeys();
  std::atomic<int> seen{-1}, changes{0};
  std::atomic<bool> stop{false};
  std::thread game([&] {
    while (!stop) {
      const int now = platform::IsKeyDown('X') ? 1 : 0;
      if (seen.exchange(now) != now) ++changes;
      std::this_thread::yield();
    }
  });
  while (seen == -1) std::this_thread::yield();
  for (const int down : {1, 0, 1, 0}) {
    platform::testing::SetKeyDown('X', down == 1);
    while (seen != down) std::this_thread::yield();
  }
  stop = true;
  game.join();
  EXPECT_EQ(changes, 5);  // the first read, then each change
  platform::ReleaseAllKeys();
}

TEST(Joysticks, AxesAndSlots) {
  EXPECT_EQ(platform::AxisToUnsigned(-32768), 0u);
  EXPECT_EQ(platform::AxisToUnsigned(0), 32768u);
  EXPECT_EQ(platform::AxisToUnsigned(32767), 65535u);
  platform::JoystickState s;
  EXPECT_FALSE(platform::ReadJoystick(-1, s));
  EXPECT_FALSE(platform::ReadJoystick(platform::kMaxJoysticks, s));
  platform::JoystickState in;
  in.x = 1;
  in.y = 2;
  in.buttons = 0x81;
  platform::SetScriptedJoystick(3, true, in);
  ASSERT_TRUE(platform::ReadJoystick(3, s));
  EXPECT_EQ(s.x, 1u);
  EXPECT_EQ(s.buttons, 0x81u);
  platform::SetScriptedJoystick(3, false);
  EXPECT_FALSE(platform::ReadJoystick(3, s));
}

TEST(HeadlessWindow, MessagesAndGeometryWithoutADesktop) {
  platform::SetHeadlessDesktop(Rect{0, 0, 1280, 1024}, Rect{0, 0, 1280, 1000});
  Recorder r;
  platform::WindowLayout desc;
  desc.caption = "x";
  WindowHandle h = platform::OpenWindow(desc, r.Proc());
  ASSERT_TRUE(h);
  EXPECT_EQ(platform::GetSdlWindow(h), nullptr);
  // Made synchronously: the limits, then WM_CREATE.
  ASSERT_GE(r.got.size(), 2u);
  EXPECT_EQ(r.got[0].message, platform::WM_GETMINMAXINFO);
  EXPECT_EQ(r.got[1].message, platform::WM_CREATE);
  DispatchPosted();
  EXPECT_TRUE(r.Has(platform::WM_SIZE));
  EXPECT_TRUE(r.Has(platform::WM_SETFOCUS));
  Rect rc;
  ASSERT_TRUE(platform::GetClientRect(h, rc));
  EXPECT_EQ(rc, (Rect{0, 0, 640, 480}));
  ASSERT_TRUE(platform::GetWindowRect(h, rc));
  EXPECT_EQ(rc, (Rect{320, 272, 960, 752}));  // centred
  r.got.clear();
  ASSERT_TRUE(platform::MoveWindowTo(h, 10, 20));
  ASSERT_TRUE(platform::SetClientSize(h, 300, 200));
  DispatchPosted();
  ASSERT_EQ(r.Numbers(), (std::vector<uint32_t>{platform::WM_MOVE, platform::WM_SIZE}));
  EXPECT_EQ(r.got[0].lParam, platform::MakeLParam(10, 20));
  EXPECT_EQ(r.got[1].lParam, platform::MakeLParam(300, 200));
  int x = 15, y = 25;
  ASSERT_TRUE(platform::ScreenToClient(h, x, y));
  EXPECT_EQ(x, 5);
  EXPECT_EQ(y, 5);
  ASSERT_TRUE(platform::GetWorkArea(rc));
  EXPECT_EQ(rc.bottom, 1000);
  r.got.clear();
  ASSERT_TRUE(platform::SetWindowStyle(h, platform::WS_CAPTION | platform::WS_THICKFRAME));
  EXPECT_EQ(platform::GetWindowStyle(h), platform::WS_CAPTION | platform::WS_THICKFRAME);
  EXPECT_EQ(r.Numbers(), std::vector<uint32_t>{platform::WM_GETMINMAXINFO});
  r.got.clear();
  ASSERT_TRUE(platform::CloseWindow(h));
  EXPECT_EQ(r.Numbers(), std::vector<uint32_t>{platform::WM_DESTROY});
  EXPECT_FALSE(platform::CloseWindow(h));
  EXPECT_FALSE(platform::GetClientRect(h, rc));
  platform::SetHeadlessDesktop(Rect{0, 0, 1920, 1080}, Rect{0, 0, 1920, 1040});
}

TEST(HeadlessWindow, WindowThreadLoopServesPostsSendsAndQuit) {
  Recorder r;
  WindowHandle h = platform::OpenWindow(platform::WindowLayout{}, r.Proc());
  ASSERT_TRUE(h);
  DispatchPosted();
  r.got.clear();
  const platform::ThreadId self = platform::CurrentThreadId();
  std::atomic<intptr_t> sent{-1};
  std::thread game([&] {
    // The procedure answers 0; the send returns once it has run.
    sent = platform::SendMessageTo(h, platform::WM_USER + 2, 5, 0);
    platform::PostMessageTo(h, platform::WM_USER + 1, 7, 0);
    platform::PostThreadMessageTo(self, platform::WM_QUIT, 0, 0);
  });
  Message m;
  std::vector<uint32_t> loop;
  while (platform::GetWindowThreadMessage(m)) {
    loop.push_back(m.message);
    platform::DispatchMessage(m);
  }
  game.join();
  EXPECT_EQ(m.message, platform::WM_QUIT);
  EXPECT_EQ(loop, std::vector<uint32_t>{platform::WM_USER + 1});
  EXPECT_EQ(sent.load(), 0);
  EXPECT_EQ(r.Numbers(), (std::vector<uint32_t>{platform::WM_USER + 2, platform::WM_USER + 1}));
  platform::CloseWindow(h);
}

// A key of the key script comes in on the thread that owns the window, as
// the desktop's keys do, while the input frame that takes the script's line
// waits on the game thread: the keyboard hook runs on the window's thread,
// the window gets the key, and the frame that asked counts the tapped key.
TEST(HeadlessWindow, ScriptedKeysComeInOnTheThreadThatOwnsTheWindow) {
  Recorder r;
  WindowHandle h = platform::OpenWindow(platform::WindowLayout{}, r.Proc());
  ASSERT_TRUE(h);
  DispatchPosted();
  r.got.clear();
  const std::thread::id windowThread = std::this_thread::get_id();
  std::vector<std::pair<uintptr_t, std::thread::id>> hooked;
  ASSERT_TRUE(platform::InstallKeyboardHook([&hooked](int, uintptr_t vk, intptr_t) -> intptr_t {
    hooked.emplace_back(vk, std::this_thread::get_id());
    return 0;
  }));
  ASSERT_TRUE(platform::SetKeyScript("0\n1 ~ESCAPE\n"));
  const platform::ThreadId self = platform::CurrentThreadId();
  bool latched = false;
  std::thread game([&] {
    platform::BeginInputFrame();
    platform::BeginInputFrame();
    latched = platform::IsKeyDownThisFrame(platform::VK_ESCAPE);
    platform::PostThreadMessageTo(self, platform::WM_QUIT, 0, 0);
  });
  Message m;
  while (platform::GetWindowThreadMessage(m)) platform::DispatchMessage(m);
  game.join();
  platform::RemoveKeyboardHook();
  platform::ResetKeyScript();
  ASSERT_EQ(hooked.size(), 2u);
  for (const auto& [vk, thread] : hooked) {
    EXPECT_EQ(vk, platform::VK_ESCAPE);
    EXPECT_EQ(thread, windowThread);
  }
  EXPECT_EQ(r.Numbers(), (std::vector<uint32_t>{platform::WM_KEYDOWN, platform::WM_KEYUP}));
  EXPECT_TRUE(latched);
  platform::CloseWindow(h);
}

// --- The real window, on the display the tests run under -----------------

// Asks the window to close the way a desktop's close button does: the
// WM_DELETE_WINDOW protocol message. Xlib is loaded at run time; the event
// is laid out as Xlib's client message event.
union ClientEvent {
  struct {
    int type;
    unsigned long serial;
    int sendEvent;
    void* display;
    unsigned long window;
    unsigned long messageType;
    int format;
    long l[5];
  } client;
  long pad[24];
};

bool AskToClose(unsigned long xwindow) {
  void* lib = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
  if (!lib) return false;
  auto open = reinterpret_cast<void* (*)(const char*)>(dlsym(lib, "XOpenDisplay"));
  auto atom = reinterpret_cast<unsigned long (*)(void*, const char*, int)>(dlsym(lib, "XInternAtom"));
  auto send = reinterpret_cast<int (*)(void*, unsigned long, int, long, ClientEvent*)>(dlsym(lib, "XSendEvent"));
  auto flush = reinterpret_cast<int (*)(void*)>(dlsym(lib, "XFlush"));
  auto close = reinterpret_cast<int (*)(void*)>(dlsym(lib, "XCloseDisplay"));
  bool ok = false;
  if (open && atom && send && flush && close) {
    if (void* d = open(nullptr)) {
      ClientEvent e{};
      e.client.type = 33;  // ClientMessage
      e.client.window = xwindow;
      e.client.messageType = atom(d, "WM_PROTOCOLS", 0);
      e.client.format = 32;
      e.client.l[0] = static_cast<long>(atom(d, "WM_DELETE_WINDOW", 0));
      e.client.l[1] = 0;  // CurrentTime
      ok = send(d, xwindow, 0, 0, &e) != 0;
      flush(d);
      close(d);
    }
  }
  dlclose(lib);
  return ok;
}

class RealWindow : public testing::Test {
 protected:
  void SetUp() override {
    if (!display_.ok()) GTEST_SKIP() << "no display of the test's own (Xvfb)";
    platform::SetHeadless(false);
    platform::WindowLayout desc;
    caption = "window test " + std::to_string(getpid());
    desc.caption = caption;
    std::string error;
    hwnd = platform::OpenWindow(desc, r.Proc(), &error);
    if (!hwnd) {
      platform::SetHeadless(true);
      GTEST_SKIP() << "no window: " << error;
    }
  }
  void TearDown() override {
    if (hwnd) platform::CloseWindow(hwnd);
    platform::ReleaseAllKeys();
    platform::SetHeadless(true);
  }
  // Serves the window until done() holds; false when it does not within a
  // minute.
  template <class F>
  bool PumpUntil(F done) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < until) {
      platform::PumpWindowEvents();
      DispatchPosted();
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }
  // A modeless dialog over the window: an edit (10) and a button (11).
  WindowHandle OpenEditDialog(const char* title) {
    platform::DialogTemplate desc;
    desc.caption = title;
    desc.width = 120;
    desc.height = 60;
    desc.items = {{10, platform::ItemKind::Edit, "", 8, 8, 100, 14},
                  {11, platform::ItemKind::Button, "OK", 8, 30, 50, 14}};
    return platform::OpenModelessDialog(
        desc, hwnd, [](WindowHandle, uint32_t, uintptr_t, intptr_t) { return intptr_t{0}; }, 0);
  }
  ScopedXDisplay display_{"1280x1024x24"};
  Recorder r;
  WindowHandle hwnd;
  std::string caption;
};

TEST_F(RealWindow, OpensAtTheClientSizeWithItsLimits) {
  EXPECT_NE(platform::GetSdlWindow(hwnd), nullptr);
  EXPECT_TRUE(PumpUntil([&] { return r.Has(platform::WM_SHOWWINDOW); }));
  Rect rc;
  ASSERT_TRUE(platform::GetClientRect(hwnd, rc));
  EXPECT_EQ(rc, (Rect{0, 0, 640, 480}));
  ASSERT_TRUE(platform::GetWindowRect(hwnd, rc));
  EXPECT_GE(rc.Width(), 640);
  Rect work;
  ASSERT_TRUE(platform::GetWorkArea(work));
  EXPECT_GT(work.Width(), 0);
}

TEST_F(RealWindow, TextInputIsOnOnlyWhileAnEditOfADialogHasTheFocus) {
  EXPECT_FALSE(platform::IsTextInputOn()) << "in play the keys are the game's";
  const WindowHandle dialog = OpenEditDialog("text input");
  ASSERT_TRUE(platform::IsDialog(dialog));
  const WindowHandle edit = platform::GetDlgItem(dialog, 10), button = platform::GetDlgItem(dialog, 11);
  ASSERT_EQ(platform::GetFocusItem(dialog), edit);
  EXPECT_TRUE(platform::IsTextInputOn());
  platform::SetFocusItem(button);
  EXPECT_FALSE(platform::IsTextInputOn());
  platform::SetFocusItem(edit);
  EXPECT_TRUE(platform::IsTextInputOn());
  platform::DestroyDialog(dialog);
  EXPECT_FALSE(platform::IsTextInputOn());
}

// A dialog is shown once and drawn into as it stands: it is never made
// anew (hidden and shown again) for its first drawing, which would blink
// and lose the keys typed into it meanwhile.
TEST_F(RealWindow, ADialogIsDrawnWithoutBeingShownAgain) {
  ASSERT_TRUE(PumpUntil([&] { return r.Has(platform::WM_SHOWWINDOW); }));
  HiddenWindowCount hidden;
  const WindowHandle dialog = OpenEditDialog("drawn once");
  ASSERT_TRUE(platform::IsDialog(dialog));
  int pumps = 0;
  PumpUntil([&] { return ++pumps == 50; });
  EXPECT_EQ(hidden.count(), 0);
  platform::DestroyDialog(dialog);
}

// Keys that come in together are each handled by the item that has the
// focus when its turn comes: Tab then Return presses the button Tab moved
// to, not the edit both were typed into.
TEST_F(RealWindow, KeysThatComeInTogetherGoToTheItemFocusedWhenEachIsHandled) {
  std::vector<int> pressed;
  platform::DialogTemplate desc;
  desc.caption = "keys together";
  desc.width = 120;
  desc.height = 60;
  desc.items = {{10, platform::ItemKind::Edit, "", 8, 8, 100, 14},
                {11, platform::ItemKind::Button, "OK", 8, 30, 50, 14}};
  const WindowHandle dialog = platform::OpenModelessDialog(
      desc, hwnd,
      [&](WindowHandle, uint32_t msg, uintptr_t wp, intptr_t) {
        if (msg == platform::WM_COMMAND && platform::HighWord(wp) == platform::BN_CLICKED)
          pressed.push_back(platform::LowWord(wp));
        return intptr_t{0};
      },
      0);
  ASSERT_TRUE(platform::IsDialog(dialog));
  ASSERT_EQ(platform::GetFocusItem(dialog), platform::GetDlgItem(dialog, 10));
  for (const SDL_Scancode key : {SDL_SCANCODE_TAB, SDL_SCANCODE_RETURN}) PushDesktopTap(dialog, key);
  platform::PumpWindowEvents();
  DispatchPosted();
  EXPECT_EQ(platform::GetFocusItem(dialog), platform::GetDlgItem(dialog, 11));
  EXPECT_EQ(pressed, std::vector<int>{11});
  platform::DestroyDialog(dialog);
}

// Text and keys typed together go in in the order they came: A, B, C,
// BackSpace, Z leaves "ABZ", not "AB" (the text first, the key after).
TEST_F(RealWindow, TypedTextAndKeysGoInInTheOrderTheyCame) {
  const WindowHandle dialog = OpenEditDialog("typed in order");
  ASSERT_TRUE(platform::IsDialog(dialog));
  const uint32_t id = SDL_GetWindowID(platform::GetSdlWindow(dialog));
  std::vector<SDL_Event> events;
  auto text = [&](const char* utf8) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    e.text.windowID = id;
    std::snprintf(e.text.text, sizeof e.text.text, "%s", utf8);
    events.push_back(e);
  };
  for (const char* c : {"A", "B", "C"}) text(c);
  for (const uint32_t type : {SDL_KEYDOWN, SDL_KEYUP}) {
    SDL_Event e{};
    e.type = type;
    e.key.windowID = id;
    e.key.keysym.scancode = SDL_SCANCODE_BACKSPACE;
    events.push_back(e);
  }
  text("Z");
  // All in the queue at once: one pass over the events takes them all.
  ASSERT_EQ(SDL_PeepEvents(events.data(), static_cast<int>(events.size()), SDL_ADDEVENT, 0, 0),
            static_cast<int>(events.size()));
  platform::PumpWindowEvents();
  DispatchPosted();
  std::string typed;
  EXPECT_TRUE(platform::GetItemText(platform::GetDlgItem(dialog, 10), typed));
  EXPECT_EQ(typed, "ABZ");
  platform::DestroyDialog(dialog);
}

// The desktop sees the program's class (the desktop entry's
// StartupWMClass) and its icon on the window.
TEST_F(RealWindow, ShowsTheProgramsClassAndIcon) {
  if (!HaveTool("xdotool") || !HaveTool("xprop")) GTEST_SKIP() << "xdotool or xprop is not installed";
  ASSERT_TRUE(PumpUntil([&] { return r.Has(platform::WM_SHOWWINDOW); }));
  std::string id;
  ASSERT_TRUE(PumpUntil([&] {
    id = RunCommand("xdotool search --name '" + caption + "' 2>/dev/null | head -1");
    return !id.empty();
  }));
  id.erase(id.find_last_not_of(" \n") + 1);
  const std::string props = RunCommand("xprop -id " + id + " WM_CLASS _NET_WM_ICON");
  EXPECT_NE(props.find("WM_CLASS(STRING) = \"tobimaru\", \"tobimaru\""), std::string::npos) << props;
  EXPECT_NE(props.find("Icon (32 x 32)"), std::string::npos) << props.substr(0, 200);
}

TEST_F(RealWindow, TypedKeysReachAnotherThreadAndClosingPostsClose) {
  if (!HaveTool("xdotool")) GTEST_SKIP() << "xdotool is not installed";
  ASSERT_TRUE(PumpUntil([&] { return r.Has(platform::WM_SHOWWINDOW); }));
  // The desktop may name the window a little after it shows: look again
  // while serving it.
  std::string id;
  PumpUntil([&] {
    id = RunCommand("xdotool search --name '^" + caption + "$' 2>/dev/null | head -n 1");
    return !id.empty();
  });
  ASSERT_FALSE(id.empty()) << "window not found by its caption";
  id = id.substr(0, id.find_first_of("\r\n"));

  // The game thread watches the key state.
  std::atomic<bool> stop{false}, sawDown{false}, sawUpAfterDown{false};
  std::thread game([&] {
    while (!stop) {
      bool down = platform::IsKeyDown('Z');
      if (down) sawDown = true;
      if (!down && sawDown) sawUpAfterDown = true;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  RunCommand("xdotool windowfocus --sync " + id + " 2>/dev/null; xdotool keydown z 2>/dev/null");
  const bool down = PumpUntil([&] { return sawDown.load(); });
  RunCommand("xdotool keyup z 2>/dev/null");
  bool up = PumpUntil([&] { return sawUpAfterDown.load(); });
  stop = true;
  game.join();
  EXPECT_TRUE(down);
  EXPECT_TRUE(up);
  bool keyMessage = false;
  for (const Message& m : r.got)
    if (m.message == platform::WM_KEYDOWN && m.wParam == 'Z') keyMessage = true;
  EXPECT_TRUE(keyMessage);

  r.got.clear();
  ASSERT_TRUE(AskToClose(std::stoul(id)));
  EXPECT_TRUE(PumpUntil([&] { return r.Has(platform::WM_CLOSE); }));
  EXPECT_TRUE(platform::IsWindowObject(hwnd));  // closing is the program's choice
}

TEST_F(RealWindow, JoysticksComeAndGoIntoSlotsWithTheirAxesRescaled) {
  int a = platform::AttachVirtualJoystick(false);
  if (a < 0) GTEST_SKIP() << "no joystick support";
  platform::JoystickState s;
  ASSERT_TRUE(PumpUntil([&] { return platform::ReadJoystick(0, s); }));
  struct Case {
    int x, y;
    uint32_t buttons;
    int hat;
    uint32_t wantX, wantY;
  } cases[] = {
      {-32768, 32767, 0x5, 0, 0, 65535},
      {0, -1, 0x800, 0, 32768, 32767},
      {0, 0, 0, 8 | 1, 0, 0},  // the hat pushes the axes to their ends
      {0, 0, 0, 2 | 4, 65535, 65535},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(platform::SetVirtualJoystick(a, c.x, c.y, c.buttons, c.hat));
    EXPECT_TRUE(PumpUntil([&] {
      return platform::ReadJoystick(0, s) && s.x == c.wantX && s.y == c.wantY && s.buttons == c.buttons;
    })) << c.x
        << "," << c.y << " hat " << c.hat << ": " << s.x << "," << s.y << " " << s.buttons;
  }
  // A second one takes the next slot; unplugging the first frees slot 0 for
  // the next device.
  int b = platform::AttachVirtualJoystick(false);
  ASSERT_GE(b, 0);
  ASSERT_TRUE(PumpUntil([&] { return platform::ReadJoystick(1, s); }));
  ASSERT_TRUE(platform::DetachVirtualJoystick(a));
  ASSERT_TRUE(PumpUntil([&] { return !platform::ReadJoystick(0, s); }));
  EXPECT_TRUE(platform::ReadJoystick(1, s));
  int c = platform::AttachVirtualJoystick(true);
  ASSERT_GE(c, 0);
  EXPECT_TRUE(PumpUntil([&] { return platform::ReadJoystick(0, s); }));
  platform::DetachVirtualJoystick(b);
  platform::DetachVirtualJoystick(c);
  EXPECT_TRUE(PumpUntil([&] { return !platform::ReadJoystick(0, s) && !platform::ReadJoystick(1, s); }));
}

TEST_F(RealWindow, GameControllersReadTheirStandardLayout) {
  int pad = platform::AttachVirtualJoystick(true);
  if (pad < 0) GTEST_SKIP() << "no joystick support";
  platform::JoystickState s;
  ASSERT_TRUE(PumpUntil([&] { return platform::ReadJoystick(0, s); }));
  // Device buttons: 0 A, 1 B, 2 X, 3 Y, 4 back, 5 guide, 6 start, 7 left
  // stick, 8 right stick, 9 left shoulder, 10 right shoulder, 11-14 the pad.
  struct Case {
    int x, y;
    uint32_t device;
    uint32_t wantX, wantY, wantButtons;
  } cases[] = {
      {-32768, 32767, 1u << 0 | 1u << 3, 0, 65535, 0x1 | 0x8},
      {0, 0, 1u << 9 | 1u << 10, 32768, 32768, 0x10 | 0x20},
      {0, 0, 1u << 4 | 1u << 6, 32768, 32768, 0x40 | 0x80},
      {0, 0, 1u << 7 | 1u << 5, 32768, 32768, 0x100 | 0x400},
      {0, 0, 1u << 13 | 1u << 11, 0, 0, 0},  // pad left and up
      {0, 0, 1u << 14 | 1u << 12, 65535, 65535, 0},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(platform::SetVirtualJoystick(pad, c.x, c.y, c.device, 0));
    EXPECT_TRUE(PumpUntil([&] {
      return platform::ReadJoystick(0, s) && s.x == c.wantX && s.y == c.wantY && s.buttons == c.wantButtons;
    })) << c.device
        << ": " << s.x << "," << s.y << " " << s.buttons;
  }
  platform::DetachVirtualJoystick(pad);
}

}  // namespace

// A key of the key script comes in as a key of the window's keyboard does:
// a tapped Escape of each reaches the keyboard hook and then the window
// with the same messages, and counts for the input frame. A hook that keeps
// Escape keeps both from the window.
TEST_F(RealWindow, AScriptedEscapeComesInAsTheWindowsOwnDoes) {
  struct Seen {
    std::vector<std::pair<uintptr_t, intptr_t>> hook;
    std::vector<Message> window;
    bool latched = false;
  };
  const auto seen = [&](bool keep, const std::function<void()>& tapEscape) {
    Seen s;
    platform::InstallKeyboardHook([&s, keep](int, uintptr_t vk, intptr_t lp) -> intptr_t {
      s.hook.emplace_back(vk, lp);
      return keep && vk == platform::VK_ESCAPE ? 1 : 0;
    });
    platform::ReleaseAllKeys();
    r.got.clear();
    tapEscape();
    s.latched = platform::IsKeyDownThisFrame(platform::VK_ESCAPE) && !platform::IsKeyDown(platform::VK_ESCAPE);
    DispatchPosted();
    for (const Message& m : r.got)
      if (m.message == platform::WM_KEYDOWN || m.message == platform::WM_KEYUP) s.window.push_back(m);
    platform::RemoveKeyboardHook();
    return s;
  };
  // The window's: the desktop's key events of the window, down and up.
  const auto fromTheWindow = [&] {
    platform::BeginInputFrame();
    PushDesktopTap(hwnd, SDL_SCANCODE_ESCAPE);
    platform::PumpWindowEvents();
    platform::BeginInputFrame();
  };
  // The script's, tapped between two input frames of a headless run.
  const auto fromTheScript = [&] {
    platform::SetHeadless(true);
    platform::ResetKeyScript();
    ASSERT_TRUE(platform::SetKeyScript("0\n1 ~ESCAPE\n"));
    platform::BeginInputFrame();
    platform::BeginInputFrame();
    platform::SetHeadless(false);
  };
  for (const bool keep : {false, true}) {
    SCOPED_TRACE(keep ? "the hook keeps Escape" : "the hook lets it pass");
    const Seen window = seen(keep, fromTheWindow), script = seen(keep, fromTheScript);
    ASSERT_EQ(window.hook.size(), 2u);
    EXPECT_EQ(script.hook, window.hook);
    ASSERT_EQ(window.window.size(), keep ? 0u : 2u);
    ASSERT_EQ(script.window.size(), window.window.size());
    for (size_t i = 0; i < window.window.size(); ++i) {
      EXPECT_EQ(script.window[i].hwnd, hwnd);
      EXPECT_EQ(script.window[i].message, window.window[i].message);
      EXPECT_EQ(script.window[i].wParam, platform::VK_ESCAPE);
      EXPECT_EQ(script.window[i].wParam, window.window[i].wParam);
      EXPECT_EQ(script.window[i].lParam, window.window[i].lParam);
    }
    EXPECT_TRUE(window.latched);
    EXPECT_TRUE(script.latched);
  }
  platform::ResetKeyScript();
}
