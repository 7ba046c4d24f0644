// Keys typed by the X server into the program's real window, each let go
// again well within one frame: the window's latch makes each tap one press,
// no more and no fewer, where players meet it.
#include <cstdlib>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "real_program.h"

namespace {

// Each case taps keys on the standing title, a second apart, and then sees
// what the game did: the same picture as a headless run whose script taps
// the same keys between two frames, a zoomed window, the zoom menu, or the
// program closed.
enum Effect { kPicture, kZoomed, kZoomMenu, kClosed };
struct TapCase {
  const char* name;
  std::vector<std::string> taps;  // xdotool's key names
  std::string script;             // the same taps, headless
  Effect effect;
  bool moves = true;  // the picture is no longer the title's
};
const TapCase kTapCases[] = {
    {"DownMovesTheTitleCursorOneRow", {"Down"}, "0\n240 ~DOWN\n", kPicture},
    {"DownTwiceMovesItTwoRows", {"Down", "Down"}, "0\n240 ~DOWN\n260 ~DOWN\n", kPicture},
    {"UpFromTheSecondRowBackToTheFirst", {"Down", "Up"}, "0\n240 ~DOWN\n260 ~UP\n", kPicture, false},
    {"ZDecides", {"z"}, "0\n240 ~Z\n", kPicture},
    {"Ctrl2ZoomsTo200", {"ctrl+2"}, "", kZoomed},
    {"F10OpensTheZoomMenu", {"F10"}, "", kZoomMenu},
    {"EscapeOnTheTitleCloses", {"Escape"}, "", kClosed},
};

void PrintTo(const TapCase& c, std::ostream* out) { *out << c.name; }

class RealKeys : public RealProgram, public testing::WithParamInterface<TapCase> {
 protected:
  // The key pressed and let go again at once (no delay between the two).
  static void Tap(const std::string& window, const std::string& key) {
    Keys(window, "keydown --delay 0 " + key + " keyup --delay 0 " + key);
  }
  // The picture a headless run of the game shows at its frame `frames`
  // after the key script `keys`; empty when it could not be had.
  std::vector<uint32_t> HeadlessPicture(const std::string& keys, int frames) const {
    const std::string shots = dir_.path() + "/headless";
    std::filesystem::remove_all(shots);
    WriteNativeFile(dir_.path() + "/keys.txt", keys);
    const std::string command = std::string("cd '") + game_ + "' && '" + PLAYER_PROGRAM +
                                "' --headless --fixed-clock --frames " + std::to_string(frames) + " --input '" +
                                dir_.path() + "/keys.txt' --shots '" + shots + "' --shot-every " +
                                std::to_string(frames) + " >/dev/null 2>&1";
    std::vector<uint32_t> picture;
    int w = 0, h = 0;
    char name[32];
    std::snprintf(name, sizeof name, "/frame_%05d.png", frames);
    if (std::system(command.c_str()) != 0 || !platform::LoadPng(shots + name, picture, w, h)) picture.clear();
    return picture;
  }
};

}  // namespace

// Each key tapped for less than a frame is one press.
TEST_P(RealKeys, EachKeyTappedForLessThanAFrameIsOnePress) {
  const TapCase& c = GetParam();
  std::vector<uint32_t> expected;
  if (c.effect == kPicture) {
    expected = HeadlessPicture(c.script, 400);
    ASSERT_FALSE(expected.empty()) << "the headless run's picture";
  }
  Start(game_, ShotArgs());
  std::string game;
  bool ok = Until("the game's window and its title", [&] {
    const std::vector<std::string> ids = Windows();
    if (ids.size() == 1) game = ids[0];
    return !game.empty() && Standing();
  });
  std::vector<uint32_t> title;
  if (ok) ok = StandingPicture(title) || Fail("the title's picture cannot be read");
  // A second of frames after each tap: a held key's repeat would have
  // begun by then.
  int tapped = 0;
  for (size_t i = 0; ok && i < c.taps.size(); ++i) {
    if (i > 0) ok = Until("a second of frames after " + c.taps[i - 1], [&] { return Frames() >= tapped + 60; });
    tapped = Frames();
    if (ok) Tap(game, c.taps[i]);
  }
  int x = 0, y = 0, w = 0, h = 0;
  std::vector<uint32_t> shown;
  switch (c.effect) {
    case kPicture:
      if (ok) ok = Until("the picture to stand", [&] { return Frames() >= tapped + 60 && Standing(); });
      if (ok) ok = StandingPicture(shown) || Fail("the picture cannot be read");
      EXPECT_EQ(shown != title, c.moves) << "what the taps changed";
      EXPECT_TRUE(shown == expected) << "the window shows another picture than the headless run";
      break;
    case kZoomed:
      if (ok) ok = Until("the window at 1280 x 960", [&] { return Geometry(game, x, y, w, h) && w == 1280; });
      break;
    case kZoomMenu:
      if (ok) ok = Until("the zoom menu", [&] { return !WindowBesides(game).empty(); });
      break;
    case kClosed:
      if (ok) ok = Until("the program to end", [&] { return !Running(); });
      break;
  }
  EXPECT_TRUE(failure_.empty()) << failure_;
  const int status = Stop();
  if (c.effect == kClosed) {
    EXPECT_EQ(status, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(RealKeys, RealKeys, testing::ValuesIn(kTapCases),
                         [](const testing::TestParamInfo<TapCase>& info) { return std::string(info.param.name); });
