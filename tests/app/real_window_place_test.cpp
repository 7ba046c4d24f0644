// Where the game window opens, on the screens players have (1024 x 768 and
// 1280 x 1024) under a stacking window manager (openbox), as the X server
// tells it: the window and its caption wholly on the screen, whatever place
// was stored before (user_data/Window.dat). A headless run stores none (its
// imaginary desktop is 1920 x 1080); a place stored on a larger screen (a
// laptop taken off its monitor) is brought onto this one, moved the least;
// a place that fits is kept; a stored size larger than the screen takes the
// largest zoom that fits; a damaged file is named and the window takes its
// first place.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>
#include <tuple>

#include "game_fixture.h"
#include "real_program.h"

namespace fs = std::filesystem;

namespace {

enum class Stored { AfterHeadless, FromALargerScreen, Fits, TooLarge, Damaged };

struct StoredName {
  Stored stored;
  const char* name;
} constexpr kStored[] = {
    {Stored::AfterHeadless, "after_a_headless_run"},
    {Stored::FromALargerScreen, "from_a_1920x1080_screen"},
    {Stored::Fits, "a_place_that_fits"},
    {Stored::TooLarge, "a_size_larger_than_the_screen"},
    {Stored::Damaged, "a_damaged_file"},
};

void PrintTo(const StoredName& s, std::ostream* out) { *out << s.name; }

using Row = std::tuple<StoredName, const char*>;

std::string RowName(const testing::TestParamInfo<Row>& info) {
  std::string screen = std::get<1>(info.param);
  return std::string(std::get<0>(info.param).name) + "_on_" + screen.substr(0, screen.rfind('x'));
}

// A resizable window: the stored size is used too.
constexpr const char kResizableIni[] = "Direct3D=1\nWindowMode=2\nBpp=0\nVSync=0\nShowFps=0\nExit\n";

// The window's outer rectangle: its client area and the manager's frame.
struct Outer {
  int x = 0, y = 0, w = 0, h = 0;  // outer
  int clientW = 0, clientH = 0;
  int top = 0;  // the caption's height
};

class RealWindowPlace : public RealProgram, public testing::WithParamInterface<Row> {
 protected:
  RealWindowPlace() : RealProgram(std::get<1>(GetParam())) {}

  // The game's window as the X server tells it, once the manager has framed
  // it (its caption has a height).
  bool Read(const std::string& game, Outer& o) {
    int x = 0, y = 0, w = 0, h = 0, left = 0, right = 0, top = 0, bottom = 0;
    if (!Geometry(game, x, y, w, h)) return false;
    FrameExtents(std::stoul(game), left, right, top, bottom);
    if (top <= 0) return false;
    o = Outer{x - left, y - top, w + left + right, h + top + bottom, w, h, top};
    return true;
  }
};

std::string Describe(const Outer& o) {
  return "window " + std::to_string(o.w) + "x" + std::to_string(o.h) + " at " + std::to_string(o.x) + "," +
         std::to_string(o.y) + " (client " + std::to_string(o.clientW) + "x" + std::to_string(o.clientH) +
         ", caption " + std::to_string(o.top) + " rows)";
}

}  // namespace

TEST_P(RealWindowPlace, TheWindowAndItsCaptionAreOnTheScreen) {
  const auto& [row, screen] = GetParam();
  const std::string place = game_ + "/user_data/Window.dat";
  fs::create_directories(game_ + "/user_data");
  switch (row.stored) {
    case Stored::AfterHeadless: {
      // The README's headless command, tried first.
      const std::string command = std::string("cd '") + game_ + "' && PLAYER_HEADLESS=1 '" + PLAYER_PROGRAM +
                                  "' --headless --fixed-clock --frames 60 >/dev/null 2>&1";
      ASSERT_EQ(std::system(command.c_str()), 0);
      EXPECT_FALSE(fs::exists(place)) << "a headless run stored a window's place";
      break;
    }
    // The lower right of a 1920 x 1080 screen.
    case Stored::FromALargerScreen: WriteNativeFile(place, appfx::Le32({881, 5, 1258, 560, 640, 480, 0, 0})); break;
    case Stored::Fits: WriteNativeFile(place, appfx::Le32({881, 5, 100, 80, 640, 480, 0, 0})); break;
    case Stored::TooLarge:
      // 200 % on a 1920 x 1080 screen, resizable: with its frame it is
      // wider than either screen here.
      WriteNativeFile(game_ + "/System.ini", kResizableIni);
      WriteNativeFile(place, appfx::Le32({881, 5, 300, 40, 1280, 960, 0, 0}));
      break;
    case Stored::Damaged: WriteNativeFile(place, "stop, this is no placement at all"); break;
  }
  ASSERT_TRUE(StartManager("openbox")) << failure_;
  int sw = 0, sh = 0;
  ASSERT_TRUE(ScreenSize(sw, sh));
  const std::string err = dir_.path() + "/err.txt";
  Start(game_, ShotArgs(), err);
  std::string game;
  Outer o, before;
  // The place read once it stands (the start gives it again until then).
  bool ok = Until("the game's window, framed and standing", [&] {
    const std::vector<std::string> ids = Windows();
    if (ids.size() == 1) game = ids[0];
    before = o;
    return !game.empty() && Standing() && Read(game, o) && o.x == before.x && o.y == before.y && o.w == before.w &&
           o.h == before.h;
  });
  KeepScreen(std::string("window_place_") + row.name + "_" + screen);
  const std::string where = Describe(o) + " on " + std::to_string(sw) + "x" + std::to_string(sh);
  std::printf("window place | %s | %dx%d | %s\n", row.name, sw, sh, where.c_str());
  ASSERT_TRUE(ok) << failure_ << "; " << where;
  // Wholly on the screen, the caption with it.
  EXPECT_TRUE(o.x >= 0 && o.y >= 0 && o.x + o.w <= sw && o.y + o.h <= sh) << where;
  switch (row.stored) {
    case Stored::AfterHeadless:
    case Stored::Damaged:
      // The first place: the middle of the screen.
      EXPECT_LE(std::abs(o.x + o.w / 2 - sw / 2), 16) << where;
      EXPECT_LE(std::abs(o.y + o.h / 2 - sh / 2), 16) << where;
      break;
    case Stored::FromALargerScreen:
      // Moved the least: against the right and bottom edges.
      EXPECT_EQ(o.x + o.w, sw) << where;
      EXPECT_EQ(o.y + o.h, sh) << where;
      break;
    case Stored::Fits:
      EXPECT_EQ(o.x, 100) << where;
      EXPECT_EQ(o.y, 80) << where;
      break;
    case Stored::TooLarge:
      // The largest zoom that fits with the frame: 100 %, at the stored
      // place, which fits then.
      EXPECT_EQ(o.clientW, 640) << where;
      EXPECT_EQ(o.clientH, 480) << where;
      EXPECT_EQ(o.x, 300) << where;
      EXPECT_EQ(o.y, 40) << where;
      break;
  }
  if (row.stored == Stored::Damaged) {
    const std::string said = ReadNativeFile(err);
    EXPECT_NE(said.find("user_data/Window.dat: "), std::string::npos) << said;
    EXPECT_NE(said.find("; the window takes its first place"), std::string::npos) << said;
  }
  // Closed, the window's place is stored: the one it has on this screen.
  EXPECT_EQ(Stop(), 0);
  EXPECT_EQ(ReadNativeFile(place).substr(0, 16), appfx::Le32({881, 5, o.x, o.y})) << where;
}

INSTANTIATE_TEST_SUITE_P(RealDesktops, RealWindowPlace,
                         testing::Combine(testing::ValuesIn(kStored), testing::Values("1024x768x24", "1280x1024x24")),
                         RowName);
