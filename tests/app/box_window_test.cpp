// The message boxes in a real window on a display of the test's own: they
// are drawn by the program's dialogs with the Japanese font (what the
// display shows is read back and compared with the text drawn from the same
// font) and answered by keys typed on that display.
#include <gtest/gtest.h>
#include <time.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/app.h"
#include "app/main_window.h"
#include "app/scene.h"
#include "foundation/globals.h"
#include "foundation/sjis_literal.h"
#include "game_fixture.h"
#include "graphics/dd.h"
#include "platform/backend.h"
#include "platform/close_signal.h"
#include "platform/dialog.h"
#include "platform/glyphs.h"
#include "platform/msgbox.h"
#include "platform/window.h"
#include "support/player_run.h"
#include "support/run_waiting.h"
#include "support/test_support.h"
#include "x_screen.h"
#include "foundation/sjis_literal.h"

namespace fs = std::filesystem;

namespace {

class PlainScene : public cScene {
 public:
  PlainScene() {
    m_Phases = {[](cScene*) { DDFill(&g_BackBuffer, 20); }};
  }
};

// The text (Shift-JIS) as a dialog's static text shows it: the dialogs'
// Japanese face of 12 pixels, black over the dialog's face colour, a line
// every 13 rows from the item's top left corner.
std::vector<uint32_t> Reference(const std::string& sjis, int width, int height) {
  constexpr uint32_t kFace = 0xF0F0F0;
  std::vector<uint32_t> pixels(static_cast<size_t>(width) * height, kFace);
  auto face = platform::GlyphFace::Open("ＭＳ Ｐゴシック"_sj, 12, 0, platform::GlyphMode::Grey);
  if (!face) return {};
  int top = 0, pen = 0;
  for (size_t i = 0; i < sjis.size();) {
    int n = 1;
    const unsigned code = platform::NextSjisChar(sjis.data() + i, sjis.size() - i, &n);
    i += n;
    if (code == '\n') {
      top += 13;
      pen = 0;
      continue;
    }
    const platform::GlyphImage& g = face->Glyph(code);
    for (int gy = 0; gy < g.height; ++gy)
      for (int gx = 0; gx < g.width; ++gx) {
        const int px = pen + g.left + gx, py = top + g.top + gy;
        if (px < 0 || py < 0 || px >= width || py >= height) continue;
        const unsigned a = g.coverage[gy * g.width + gx];
        uint32_t& dst = pixels[py * width + px];
        uint32_t out = 0;
        for (int shift : {16, 8, 0}) out |= (((dst >> shift) & 0xFF) * (255 - a) / 255) << shift;
        dst = out;
      }
    pen += g.advance;
  }
  return pixels;
}

class RealBoxes : public testing::Test, protected RunWaiting {
 protected:
  void SetUp() override {
    if (const std::string why = display_.Missing(); !why.empty()) GTEST_SKIP() << why;
    player_run::UseOwnInstanceLock(dir_.path());
    cSceneManager::RegisterScene(SCENEID_TITLE, [] { return std::make_unique<PlainScene>(); });
  }
  void TearDown() override { platform::SetHeadless(true); }

  // The box now open, once it is another than `before`.
  platform::WindowHandle WaitBox(platform::WindowHandle before, const std::string& what) {
    platform::WindowHandle box;
    Until(what, [&] {
      box = platform::GetActiveWindow();
      return box != before && platform::IsDialog(box);
    });
    return box;
  }
  // Waits until the display shows the box's text as the font draws it;
  // the differing pixels of the last look.
  int ShowsText(platform::WindowHandle box, const std::string& sjis) {
    int differ = -1;
    Until("the box's text on the display", [&] {
      platform::Rect r;
      platform::RunOnUiThread([&] { platform::GetItemRect(platform::GetDlgItem(box, platform::kBoxTextId), r); });
      if (r.Width() <= 0) return false;
      const std::vector<uint32_t> shown = ScreenPixels(r.left, r.top, r.Width(), r.Height());
      const std::vector<uint32_t> ref = Reference(sjis, r.Width(), r.Height());
      if (shown.size() != ref.size() || ref.empty()) return false;
      int ink = 0;
      differ = 0;
      for (size_t i = 0; i < ref.size(); ++i) {
        differ += shown[i] != ref[i];
        ink += ref[i] != 0xF0F0F0;
      }
      if (ink < 200) Fail("the reference text has no ink");
      return differ == 0;
    });
    return differ;
  }
  // A key typed on the display into the program's visible window.
  static void Key(const std::string& key) {
    std::string ids = RunCommand("xdotool search --onlyvisible --pid " + std::to_string(getpid()) + " 2>/dev/null");
    const std::string id = ids.substr(0, ids.find('\n'));
    RunCommand("xdotool windowfocus --sync " + id + " 2>/dev/null; xdotool key " + key + " 2>/dev/null");
  }

  ScopedXDisplay display_;
  ScopedTempDir dir_;
};

}  // namespace

TEST_F(RealBoxes, TheFirstStartQuestionAndAnErrorAreReadableAndAnsweredByKeys) {
  // A game never started: its data is made from default/ after the
  // question. Without System.ini the start shows its error and goes on.
  appfx::WriteGame();
  fs::rename("data", "default");
  fs::remove("System.ini");
  int questionDiffer = -1, errorDiffer = -1;
  bool arrows = false, startDialog = false;
  deadline_ = SecondsNow() + 60 * kRunWaitScale;  // the whole start of the game, to running
  std::thread driver([&] {
    const platform::WindowHandle question = WaitBox({}, "the first-start question");
    if (failure_.empty())
      questionDiffer = ShowsText(question, "データが存在しません！デフォルトデータを作成しますか？\n"_sj);
    if (failure_.empty()) {
      // The arrows move the focus between Yes and No; Y answers Yes.
      const platform::WindowHandle yes = platform::GetDlgItem(question, platform::IDYES);
      const platform::WindowHandle no = platform::GetDlgItem(question, platform::IDNO);
      Key("Right");
      const bool right = Until("the focus on No", [&] { return platform::GetFocusItem(question) == no; });
      Key("Left");
      arrows = right && Until("the focus on Yes", [&] { return platform::GetFocusItem(question) == yes; });
      Key("y");
    }
    const platform::WindowHandle error =
        failure_.empty() ? WaitBox(question, "the error box") : platform::WindowHandle{};
    if (failure_.empty()) errorDiffer = ShowsText(error, "System.ini の読み込みに失敗しました！\n(not found)"_sj);
    if (failure_.empty()) Key("Return");
    // The game's own defaults leave the renderer to the start-up dialog:
    // Enter presses its Start button.
    const platform::WindowHandle start =
        failure_.empty() ? WaitBox(error, "the start-up dialog") : platform::WindowHandle{};
    if (failure_.empty()) startDialog = platform::IsDialog(start);
    if (failure_.empty()) {
      Key("Return");
      Until("the game to run", [&] { return g_bRunning.load() != 0; });
    }
    // Whatever happened, the run is ended from here: a box still open
    // ends unanswered when the program is asked to end.
    if (!failure_.empty()) kill(getpid(), SIGTERM);
    Until("the main window", [] { return platform::IsWindowObject(g_hWnd.load()); });
    platform::PostMessageTo(g_hWnd.load(), platform::WM_CLOSE);
  });
  platform::SetHeadless(false);
  const int code = player_run::RunPlayer({});
  ended_ = true;
  driver.join();
  EXPECT_TRUE(failure_.empty()) << failure_;
  EXPECT_EQ(questionDiffer, 0) << "pixels of the question's text unlike the font's";
  EXPECT_EQ(errorDiffer, 0) << "pixels of the error's text unlike the font's";
  EXPECT_TRUE(arrows);
  EXPECT_TRUE(startDialog);
  // Yes made the data; OK let the start go on.
  EXPECT_TRUE(fs::is_directory("data/database"));
  EXPECT_EQ(code, 0);
}

TEST_F(RealBoxes, EscapeTheArrowsAndTheLettersAnswerAsEachKindOfBoxGives) {
  platform::SetHeadless(false);
  platform::WindowLayout desc;
  desc.visible = false;  // the box is the one window to type into
  std::string error;
  const platform::WindowHandle owner = platform::OpenWindow(
      desc, [](platform::WindowHandle, uint32_t, uintptr_t, intptr_t) { return intptr_t{0}; }, &error);
  ASSERT_TRUE(owner) << error;
  static constexpr const char* kText = "このボックスはキーで答えます。"_sj;
  // A box that keys could not end is ended by the close signal.
  platform::InstallCloseSignals();
  struct Case {
    unsigned type;
    std::vector<std::string> keys;  // "-": Tab moves the focus in the box, still open
    int answer;
  } cases[] = {
      {platform::MB_OK, {"Escape"}, platform::IDOK},
      {platform::MB_OKCANCEL, {"Escape"}, platform::IDCANCEL},
      {platform::MB_OKCANCEL, {"Right", "Return"}, platform::IDCANCEL},
      {platform::MB_YESNO, {"Escape", "-", "n"}, platform::IDNO},
      {platform::MB_YESNO, {"Right", "Left", "Return"}, platform::IDYES},
      {platform::MB_YESNOCANCEL, {"Escape"}, platform::IDCANCEL},
      {platform::MB_YESNOCANCEL, {"y"}, platform::IDYES},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    failure_.clear();
    deadline_ = SecondsNow() + 30;
    std::atomic<bool> answered{false};
    std::thread driver([&] {
      const platform::WindowHandle box = WaitBox({}, "the box");
      // Keys typed before the display shows the box would be lost.
      if (failure_.empty()) ShowsText(box, kText);
      for (const std::string& key : c.keys) {
        if (!failure_.empty()) break;
        if (key != "-") {
          Key(key);
          continue;
        }
        const platform::WindowHandle focus = platform::GetFocusItem(box);
        Key("Tab");
        Until("Tab to move the focus in the box", [&] { return answered || platform::GetFocusItem(box) != focus; });
        if (answered || platform::GetActiveWindow() != box) Fail("the box ended on a key that does not answer it");
      }
      if (failure_.empty()) Until("the answer", [&] { return answered.load(); });
      if (!answered) kill(getpid(), SIGTERM);
    });
    const int answer = platform::ShowMessageBox(kText, "box", c.type);
    answered = true;
    driver.join();
    EXPECT_TRUE(failure_.empty()) << failure_;
    EXPECT_EQ(answer, c.answer);
    if (platform::CloseSignalled()) platform::InstallCloseSignals();
  }
  platform::CloseWindow(owner);
}
