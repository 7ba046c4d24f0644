// Every kind of window the program opens besides the game window, under no
// window manager, a stacking manager (openbox) and a kiosk manager
// (matchbox), as the X server tells it: a dialog, transient for the game
// window when that shows and centred on the screen when it does not, never
// the whole screen, without a taskbar entry of its own beside the game's,
// asking for no minimise and no maximise (read back from its hints), and
// back at once (with the game window) when a manager minimises it anyway.
//
// The boxes of the start run the program itself; the dialogs the game asks
// for (name entry, stage and replay files) are asked for through the game
// window's own requests, in a child of the test that plays the game as the
// program does.
#include <signal.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "app/app.h"
#include "app/main_window.h"
#include "foundation/globals.h"
#include "frontend/frontend_hooks.h"
#include "platform/backend.h"
#include "platform/messages.h"
#include "real_program.h"
#include "scene/play_scene.h"

namespace fs = std::filesystem;

namespace {

enum class Kind { FirstStart, ErrorBox, SecondStart, Chooser, ZoomMenu, NameEntry, OpenStage, OpenReplay, SaveReplay };

struct KindName {
  Kind kind;
  const char* name;
  uint32_t request;  // the game window's request that opens it; 0: a start opens it
} constexpr kKinds[] = {
    {Kind::FirstStart, "first_start_question", 0},
    {Kind::ErrorBox, "error_box", 0},
    {Kind::SecondStart, "second_start_question", 0},
    {Kind::Chooser, "chooser", 0},
    {Kind::ZoomMenu, "zoom_menu", 0},
    {Kind::NameEntry, "name_entry", UM_NAMEENTRY},
    {Kind::OpenStage, "open_stage", UM_OPENSTAGE},
    {Kind::OpenReplay, "open_replay", UM_LOADREPLAY},
    {Kind::SaveReplay, "save_replay", UM_SAVEREPLAY},
};

using Row = std::tuple<KindName, const char*>;

std::string RowName(const testing::TestParamInfo<Row>& info) {
  const char* manager = std::get<1>(info.param);
  return std::string(std::get<0>(info.param).name) + "_" + (*manager ? manager : "no_manager");
}

// The visible windows of a process on the display.
std::vector<std::string> WindowsOf(pid_t pid) {
  std::vector<std::string> ids;
  std::istringstream in(RunCommand("xdotool search --onlyvisible --pid " + std::to_string(pid) + " 2>/dev/null"));
  for (std::string id; std::getline(in, id);)
    if (!id.empty()) ids.push_back(id);
  return ids;
}

bool Has(const std::vector<std::string>& list, const std::string& name) {
  return std::find(list.begin(), list.end(), name) != list.end();
}

// What the X server says of a window: its client area on the screen.
struct Place {
  int x = 0, y = 0, w = 0, h = 0;
  int CentreX() const { return x + w / 2; }
  int CentreY() const { return y + h / 2; }
};

class RealDialogs : public RealProgram, public testing::WithParamInterface<Row> {
 protected:
  void TearDown() override {
    if (first_ > 0) {
      kill(first_, SIGTERM);
      waitpid(first_, nullptr, 0);
    }
    RealProgram::TearDown();
  }

  // The game played in a child of the test, as the program plays it; its
  // game window is asked for the request once the file `ask` is there.
  void StartAsking(uint32_t request) {
    const pid_t parent = getpid();
    const std::string ask = dir_.path() + "/ask";
    pid_ = fork();
    if (pid_ != 0) return;
    EndWithTheTestProgram(parent);
    platform::SetHeadless(false);
    if (chdir(game_.c_str()) != 0) _exit(127);
    std::thread([request, ask] {
      while (!g_bRunning.load() || !platform::IsWindowObject(g_hWnd.load()) || !NativeFileExists(ask)) usleep(10000);
      static std::string name;
      g_pRankingEntryName = &name;
      platform::PostMessageTo(g_hWnd.load(), request, 0, 0);
    }).detach();
    InstallFrontEnd();
    _exit(player_run::RunPlayer({}));
  }

  // The game's window of the program started in the game folder, standing
  // on its title.
  bool StartGame(std::string& game) {
    Start(game_, ShotArgs());
    return Until("the game's window and its title", [&] {
      const std::vector<std::string> ids = Windows();
      if (ids.size() == 1) game = ids[0];
      return !game.empty() && Standing();
    });
  }
  // The one visible window of pid besides `other`.
  bool WaitWindow(pid_t pid, const std::string& other, const std::string& what, std::string& window) {
    return Until(what, [&] {
      for (const std::string& id : WindowsOf(pid))
        if (id != other) window = id;
      return !window.empty();
    });
  }

  // Opens the row's kind of window (started, or asked for by the game in
  // this process: then run() plays the game here until the row ends);
  // the window and the game window ("" when there is none).
  bool Open(Kind kind, std::string& dialog, std::string& game) {
    switch (kind) {
      case Kind::FirstStart:
        fs::remove_all(game_ + "/data");
        Start(game_, {});
        return WaitWindow(pid_, "", "the first-start question", dialog);
      case Kind::ErrorBox:
        WriteNativeFile(game_ + "/data/System.dat", "not a record file");
        Start(game_, {});
        return WaitWindow(pid_, "", "the error box", dialog);
      case Kind::SecondStart:
        if (!StartGame(game)) return false;
        first_ = pid_;
        pid_ = -1;
        game.clear();  // another program's window: the question has no owner
        Start(game_, {});
        return WaitWindow(pid_, "", "the second-start question", dialog);
      case Kind::Chooser: {
        const std::string empty = dir_.path() + "/empty";
        fs::create_directory(empty);
        Start(empty, {});
        return WaitWindow(pid_, "", "the chooser", dialog);
      }
      case Kind::ZoomMenu:
        if (!StartGame(game)) return false;
        return Until("the zoom menu", [&] {
          Keys(game, "key F10");
          for (int i = 0; i < 100 && dialog.empty(); ++i, usleep(10000)) dialog = WindowBesides(game);
          return !dialog.empty();
        });
      default:
        for (const KindName& k : kKinds)
          if (k.kind == kind) StartAsking(k.request);
        if (!WaitWindow(pid_, "", "the game window", game)) return false;
        WriteNativeFile(dir_.path() + "/ask", "");
        return WaitWindow(pid_, game, "the asked dialog", dialog);
    }
  }

  pid_t first_ = -1;  // the first of two starts
};

// The columns of a window manager's caption bar over the client area at d
// (top rows high) that hold the bright ink of the caption's text and of the
// manager's buttons.
int CaptionInkColumns(const Place& d, int top) {
  if (top <= 0) return 0;
  const std::vector<uint32_t> bar = ScreenPixels(d.x, d.y - top, d.w, top);
  if (bar.empty()) return 0;
  int columns = 0;
  for (int x = 0; x < d.w; ++x) {
    bool ink = false;
    for (int y = 0; y < top && !ink; ++y) {
      const uint32_t p = bar[y * d.w + x];
      ink = ((p >> 16) & 0xFF) > 200 && ((p >> 8) & 0xFF) > 200 && (p & 0xFF) > 200;
    }
    columns += ink;
  }
  return columns;
}

// How wide a window's caption is in units of a narrow character: a wide
// (Japanese) character counts two.
int CaptionUnits(const std::string& window) {
  const std::string name = RunCommand("xdotool getwindowname " + window + " 2>/dev/null");
  int units = 0;
  for (unsigned char c : name) units += c < 0x80 ? c != '\n' : (c & 0xC0) == 0xC0 ? 2 : 0;
  return units;
}

// A window's place, for the message of a failed row.
std::string Describe(const char* what, const std::string& id, const Place& p) {
  return std::string(what) + " " + id + " " + std::to_string(p.w) + "x" + std::to_string(p.h) + " at " +
         std::to_string(p.x) + "," + std::to_string(p.y);
}

}  // namespace

TEST_P(RealDialogs, IsADialogOfItsOwnSizeThatComesBackWhenMinimised) {
  const auto& [kind, manager] = GetParam();
  if (*manager && !StartManager(manager)) FAIL() << failure_;
  std::string dialog, game;
  Open(kind.kind, dialog, game);
  int sw = 0, sh = 0;
  ASSERT_TRUE(ScreenSize(sw, sh));
  ASSERT_FALSE(dialog.empty()) << failure_;
  const unsigned long id = std::stoul(dialog), owner = game.empty() ? 0 : std::stoul(game);
  Place d, g;
  // A manager places a window as it maps it: the place is read once it
  // stands.
  Until("the window's place", [&] {
    Place before = d;
    return ClientOnScreen(id, d.x, d.y, d.w, d.h) && d.w == before.w && d.x == before.x && d.y == before.y &&
           d.h == before.h;
  });
  if (owner) ClientOnScreen(owner, g.x, g.y, g.w, g.h);
  KeepScreen(std::string("dialog_") + kind.name + "_" + (*manager ? manager : "no_manager"));
  const std::string where = Describe("window", dialog, d) + (owner ? ", " + Describe("game", game, g) : "");
  EXPECT_EQ(WindowType(id), "_NET_WM_WINDOW_TYPE_DIALOG") << where;
  // Without a window of its own to belong to, a dialog belongs to the
  // whole desktop (transient for the root window, or for none).
  const unsigned long transient = TransientFor(id);
  // The row as the X server gave it, for the table of every kind.
  std::printf("window | %s | %s | %s | transient for %s | %dx%d at %d,%d\n", kind.name,
              *manager ? manager : "no manager", WindowType(id).c_str(),
              transient == 0                ? "none"
              : transient == owner          ? "the game window"
              : transient == RootWindowId() ? "the root"
                                            : "another",
              d.w, d.h, d.x, d.y);
  EXPECT_TRUE(owner ? transient == owner : transient == 0 || transient == RootWindowId())
      << "transient for " << transient << "; " << where;
  // Its own size, smaller than the screen and wholly on it; over the game
  // window, or else in the middle of the screen with the manager's frame.
  EXPECT_TRUE(d.w < sw && d.h < sh && d.x >= 0 && d.y >= 0 && d.x + d.w <= sw && d.y + d.h <= sh) << where;
  if (owner) {
    EXPECT_TRUE(d.CentreX() > g.x && d.CentreX() < g.x + g.w && d.CentreY() > g.y && d.CentreY() < g.y + g.h) << where;
  } else {
    int left = 0, right = 0, top = 0, bottom = 0;
    FrameExtents(id, left, right, top, bottom);
    const Place outer{d.x - left, d.y - top, d.w + left + right, d.h + top + bottom};
    EXPECT_LE(std::abs(outer.CentreX() - sw / 2), 12) << where;
    EXPECT_LE(std::abs(outer.CentreY() - sh / 2), 12) << where;
  }
  // A stacking manager's caption bar shows the whole caption beside its
  // buttons, not an ellipsis: four bright columns at least for each narrow
  // character's room (the manager's face draws about five).
  if (std::string(manager) == "openbox") {
    int left = 0, right = 0, top = 0, bottom = 0;
    FrameExtents(id, left, right, top, bottom);
    EXPECT_GE(CaptionInkColumns(d, top), 4 * CaptionUnits(dialog)) << where;
  }
  // The game's taskbar entry stands for a dialog of its window, where the
  // manager knows the state (a kiosk manager lists no dialogs anyway).
  const bool skipKnown =
      !WindowManagerRuns() || Has(AtomList(RootWindowId(), "_NET_SUPPORTED"), "_NET_WM_STATE_SKIP_TASKBAR");
  if (owner && skipKnown) {
    EXPECT_TRUE(Has(AtomList(id, "_NET_WM_STATE"), "_NET_WM_STATE_SKIP_TASKBAR")) << where;
  }
  // It asks for no minimise and no maximise, in the hints any manager may
  // read (Motif's); what the manager offers all the same is answered below.
  MotifHints hints;
  EXPECT_TRUE(ReadMotifHints(id, hints)) << where;
  constexpr unsigned long kStatesFunctions = 1, kStatesDecorations = 2;
  constexpr unsigned long kAll = 1, kMinimiseFunction = 8, kMaximiseFunction = 16, kCloseFunction = 32;
  constexpr unsigned long kMinimiseButton = 32, kMaximiseButton = 64;
  EXPECT_EQ(hints.flags & (kStatesFunctions | kStatesDecorations), kStatesFunctions | kStatesDecorations) << where;
  EXPECT_EQ(hints.functions & (kAll | kMinimiseFunction | kMaximiseFunction), 0u) << where;
  EXPECT_NE(hints.functions & kCloseFunction, 0u) << where;
  EXPECT_EQ(hints.decorations & (kAll | kMinimiseButton | kMaximiseButton), 0u) << where;
  const std::vector<std::string> allowed = AtomList(id, "_NET_WM_ALLOWED_ACTIONS");
  const bool offersMinimise = Has(allowed, "_NET_WM_ACTION_MINIMIZE");
  const bool offersMaximise =
      Has(allowed, "_NET_WM_ACTION_MAXIMIZE_HORZ") || Has(allowed, "_NET_WM_ACTION_MAXIMIZE_VERT");
  std::printf("hints | %s | %s | asks for no minimise, no maximise | the manager offers%s%s%s\n", kind.name,
              *manager ? manager : "no manager", offersMinimise ? " minimise" : "", offersMaximise ? " maximise" : "",
              offersMinimise || offersMaximise ? "" : " neither");
  // No manager offers to maximise a dialog of its own size. (Openbox reads
  // no minimise or maximise from Motif's hints, by its design, and draws
  // both buttons all the same; its maximise does nothing.)
  EXPECT_FALSE(offersMaximise) << where;
  // A manager that offers to minimise the window anyway: it comes back at
  // once, and the game window with it.
  if (offersMinimise) {
    EXPECT_TRUE(MinimisedAndBack(id, owner, 60)) << where;
  }
  EXPECT_TRUE(failure_.empty()) << failure_;
}

INSTANTIATE_TEST_SUITE_P(RealDesktops, RealDialogs,
                         testing::Combine(testing::ValuesIn(kKinds), testing::Values("", "openbox", "matchbox")),
                         RowName);
