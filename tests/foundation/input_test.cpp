#include "foundation/input.h"

#include <gtest/gtest.h>

#include <vector>

#include "foundation/cursor.h"
#include "platform/joystick.h"
#include "platform/key_entry.h"
#include "platform/keyboard.h"
#include "platform/keyboard_testing.h"

namespace {

using platform::JoystickState;

// A fresh input state as the shell sets it up, with no joystick and no key
// held, and the built-in mapping in use.
class InputTest : public testing::Test {
 protected:
  void SetUp() override {
    SetDefaultKeyConfig(g_KeyConfig);
    for (int i = 0; i < platform::kMaxJoysticks; ++i) platform::SetScriptedJoystick(i, false);
    platform::ResetKeyScript();
    in.SetRepeat(18, 6);
    in.InitJoyButtons();
  }
  void TearDown() override {
    SetDefaultKeyConfig(g_KeyConfig);
    for (int i = 0; i < platform::kMaxJoysticks; ++i) platform::SetScriptedJoystick(i, false);
    platform::ResetKeyScript();
  }
  static void Hold(std::initializer_list<int> keys) {
    platform::ReleaseAllKeys();
    for (int k : keys) platform::testing::SetKeyDown(k, true);
  }
  static JoystickState Stick(uint32_t x, uint32_t y, uint32_t buttons = 0) {
    JoystickState s;
    s.x = x;
    s.y = y;
    s.buttons = buttons;
    return s;
  }
  cInputState in;
};

TEST_F(InputTest, NewStateIsZeroWithFullKeyHistories) {
  cInputState s;
  EXPECT_EQ(s.m_nDirCode, 0);
  EXPECT_EQ(s.m_wDir, 0);
  ASSERT_EQ(s.m_DirKeys.size(), 10u);
  ASSERT_EQ(s.m_ButtonKeys.size(), 9u);
  for (auto& h : s.m_DirKeys) EXPECT_EQ(h.size(), 32u);
  for (auto& h : s.m_ButtonKeys) EXPECT_EQ(h.size(), 32u);
}

TEST_F(InputTest, KeyboardDirectionsAddUpAndGetDirectionGivesPriority) {
  struct Case {
    std::vector<int> keys;
    int bits, code;
  } cases[] = {
      {{}, 0, 5},
      {{platform::VK_LEFT}, 1, 4},
      {{platform::VK_LEFT, platform::VK_RIGHT}, 3, 5},
      {{platform::VK_UP, platform::VK_RIGHT}, 6, 3},
      {{platform::VK_DOWN, platform::VK_LEFT}, 9, 7},
      {{platform::VK_UP, platform::VK_DOWN}, 12, 5},
  };
  for (const Case& c : cases) {
    platform::ReleaseAllKeys();
    for (int k : c.keys) platform::testing::SetKeyDown(k, true);
    ASSERT_EQ(in.ReadInput(0, 3, 60), 1);
    EXPECT_EQ(in.m_wDir, c.bits);
    EXPECT_EQ(in.m_nDirCode, c.code);
  }
  struct Dir {
    int bits, code;
  } dirs[] = {{0, 5}, {1, 4}, {2, 6}, {3, 4}, {4, 2}, {8, 8}, {12, 2}, {5, 1}, {10, 9}, {15, 1}, {14, 3}};
  for (const Dir& d : dirs) EXPECT_EQ(cInputState::GetDirection(d.bits), d.code) << d.bits;
}

TEST_F(InputTest, KeyboardButtonsInOrder) {
  Hold({'Z', 'V', 'F'});
  in.ReadInput(0, 3, 60);
  EXPECT_EQ(in.m_wButton, 1 | 8 | 128);
}

TEST_F(InputTest, StickThresholds) {
  struct Case {
    uint32_t x, y;
    int bits, code;
  } cases[] = {
      {10000, 32767, 1, 4}, {10001, 32767, 0, 5},  {55534, 32767, 0, 5}, {55535, 32767, 2, 6},
      {0, 0, 5, 1},         {65535, 65535, 10, 9}, {32767, 10000, 4, 2}, {32767, 55535, 8, 8},
  };
  for (const Case& c : cases) {
    platform::SetScriptedJoystick(0, true, Stick(c.x, c.y));
    in.ReadInput(0, 3, 60);
    EXPECT_EQ(in.m_wDir, c.bits) << c.x << "," << c.y;
    EXPECT_EQ(in.m_nDirCode, c.code) << c.x << "," << c.y;
    JoystickState pos = Stick(c.x, c.y);
    EXPECT_EQ(cInputState::IsJoyAxisCode(pos, JOY_CODE_LEFT), (c.bits & 1) != 0);
    EXPECT_EQ(cInputState::IsJoyAxisCode(pos, JOY_CODE_RIGHT), (c.bits & 2) != 0);
    EXPECT_EQ(cInputState::IsJoyAxisCode(pos, JOY_CODE_UP), (c.bits & 4) != 0);
    EXPECT_EQ(cInputState::IsJoyAxisCode(pos, JOY_CODE_DOWN), (c.bits & 8) != 0);
    EXPECT_FALSE(cInputState::IsJoyAxisCode(pos, 1));
  }
}

TEST_F(InputTest, JoystickAndKeyboardFillWhatTheOtherLeaves) {
  // The stick gives the direction, the keyboard the buttons.
  platform::SetScriptedJoystick(0, true, Stick(65535, 32767));
  Hold({platform::VK_LEFT, 'X'});
  in.ReadInput(0, 3, 60);
  EXPECT_EQ(in.m_wDir, 2);
  EXPECT_EQ(in.m_wButton, 2);
  // The joystick's buttons go through the masks; the keyboard's are ignored.
  in.m_wJoyMask[0] = 4;  // button 1 answers to the third joystick button
  platform::SetScriptedJoystick(0, true, Stick(32767, 32767, 4 | 2));
  in.ReadInput(0, 3, 60);
  EXPECT_EQ(in.m_wDir, 1);             // from the keyboard
  EXPECT_EQ(in.m_wButton, 1 | 2 | 4);  // masks [0] = 4, [1] = 2, [2] = 4
}

TEST_F(InputTest, MissingJoystickIsPolledAgainAfterTwiceTheRetryFrames) {
  in.ReadInput(0, 3, 60);  // fails
  EXPECT_EQ(in.m_bJoyOk, 0);
  EXPECT_EQ(in.m_nJoyRetry, 120);
  platform::SetScriptedJoystick(0, true, Stick(0, 32767));
  for (int frame = 1; frame <= 120; ++frame) {
    in.ReadInput(0, 3, 60);
    ASSERT_EQ(in.m_wDir, 0) << frame;  // still skipped; the keyboard drives
  }
  in.ReadInput(0, 3, 60);
  EXPECT_EQ(in.m_bJoyOk, 1);
  EXPECT_EQ(in.m_wDir, 1);
}

TEST_F(InputTest, SkippedJoystickWithoutKeyboardKeepsLastBits) {
  in.m_wDir = 8;
  in.m_wButton = 3;
  in.ReadInput(0, 1, 60);
  EXPECT_EQ(in.m_wDir, 8);
  EXPECT_EQ(in.m_wButton, 3);
}

TEST_F(InputTest, EachMappingIsIdleWhileTheOtherIsInUse) {
  Hold({platform::VK_RIGHT});
  g_KeyConfig.bUseConfig = 1;
  in.m_wDir = 4;
  EXPECT_EQ(in.ReadInput(0, 3, 60), 0);
  EXPECT_EQ(in.m_wDir, 4);
  g_KeyConfig.bUseConfig = 0;
  EXPECT_EQ(in.ReadConfiguredInput(1, 60), 0);
  EXPECT_EQ(in.m_wDir, 4);
}

TEST_F(InputTest, ConfiguredMappingReadsKeysSticksAndButtonMasks) {
  g_KeyConfig.bUseConfig = 1;
  g_KeyConfig.nJoyCount = 2;
  g_KeyConfig.Keys[0] = {1, JOY_CODE_LEFT, 0};  // left: joystick 1's stick
  g_KeyConfig.Keys[3] = {0, JOY_CODE_DOWN, 0};  // down: joystick 0's stick
  g_KeyConfig.Keys[4] = {0, 2, 0};              // button 1: joystick 0 button 2
  g_KeyConfig.Keys[5] = {kKeyboardDevice, 'Q', 0};
  platform::SetScriptedJoystick(0, true, Stick(32767, 60000, 2));
  platform::SetScriptedJoystick(1, true, Stick(0, 32767));
  Hold({'Q'});
  ASSERT_EQ(in.ReadConfiguredInput(1, 60), 1);
  EXPECT_EQ(in.m_wDir, 1 | 8);
  EXPECT_EQ(in.m_nDirCode, 7);
  EXPECT_EQ(in.m_wButton, 1 | 2);
  // A stick code also matches a button (256 = button 9).
  g_KeyConfig.Keys[6] = {0, JOY_CODE_LEFT, 0};
  platform::SetScriptedJoystick(0, true, Stick(32767, 32767, 256));
  Hold({});
  in.ReadConfiguredInput(1, 60);
  EXPECT_EQ(in.m_wButton, 4);
}

TEST_F(InputTest, ConfiguredMappingStaysInBounds) {
  g_KeyConfig.bUseConfig = 1;
  g_KeyConfig.nJoyCount = 1;
  g_KeyConfig.nKeyCount = 1000;
  g_KeyConfig.Keys[1] = {5, JOY_CODE_RIGHT, 0};  // joystick beyond the count
  g_KeyConfig.Keys[2] = {-3, JOY_CODE_UP, 0};    // no such joystick
  g_KeyConfig.Keys[11] = {kKeyboardDevice, 'F', 0};
  platform::SetScriptedJoystick(5, true, Stick(65535, 0));
  Hold({'F'});
  ASSERT_EQ(in.ReadConfiguredInput(1, 60), 1);
  EXPECT_EQ(in.m_wDir, 0);
  EXPECT_EQ(in.m_wButton, 0x80);    // the last of the 12 entries, nothing past it
  g_KeyConfig.nJoyCount = 1 << 30;  // more joysticks than there can be
  g_KeyConfig.nKeyCount = -5;
  ASSERT_EQ(in.ReadConfiguredInput(1, 60), 1);
  EXPECT_EQ(in.m_wDir, 2);  // joystick 5 is polled now
  EXPECT_EQ(in.m_wButton, 0);
}

TEST_F(InputTest, MissingSecondJoystickDoesNotHoldBackTheFirst) {
  g_KeyConfig.bUseConfig = 1;
  g_KeyConfig.nJoyCount = 2;
  g_KeyConfig.Keys[1] = {0, JOY_CODE_RIGHT, 0};
  platform::SetScriptedJoystick(0, true, Stick(65535, 32767));
  for (int frame = 0; frame < 10; ++frame) {
    in.ReadConfiguredInput(1, 60);
    ASSERT_EQ(in.m_wDir, 2) << frame;
  }
  EXPECT_EQ(in.m_bJoyOkAt[1], 0);
  EXPECT_GT(in.m_nJoyRetryAt[1], 100);
}

TEST_F(InputTest, RepeatActsOnPressThenAfterDelayEveryInterval) {
  std::vector<int> acted;
  for (int frame = 0; frame < 40; ++frame) {
    in.m_wDir = DIR_RIGHT;
    in.ApplyRepeat();
    if (in.m_wDir & DIR_RIGHT) acted.push_back(frame);
  }
  EXPECT_EQ(acted, (std::vector<int>{0, 18, 24, 30, 36}));
  // The vertical part counts on its own: pressing down while right stays
  // held acts at once for down only.
  in.m_wDir = DIR_RIGHT | DIR_DOWN;
  in.ApplyRepeat();
  EXPECT_EQ(in.m_wDir, DIR_DOWN);
  // Releasing and pressing again acts at once.
  in.m_wDir = 0;
  in.ApplyRepeat();
  in.m_wDir = DIR_RIGHT;
  in.ApplyRepeat();
  EXPECT_EQ(in.m_wDir, DIR_RIGHT);
}

TEST_F(InputTest, ButtonEdgesPassOnlyTheFirstPress) {
  struct Step {
    int16_t held, seen;
  } steps[] = {
      {0, 0},     {1 | 2, 1 | 2},  // both pressed on the same frame
      {1 | 2, 0}, {2, 0},          // button 1 released while 2 stays held
      {1 | 2, 0},                  // button 1 again while 2 is held
      {0, 0},     {4, 4},         {4 | 8, 0},
  };
  for (const Step& s : steps) {
    in.m_wButton = s.held;
    in.ButtonEdges(0);
    EXPECT_EQ(in.m_wButton, s.seen) << s.held;
  }
  // Unmasked buttons pass untouched.
  in.m_wButton = 0;
  in.ButtonEdges(0);
  in.m_wButton = 1 | 16;
  in.ButtonEdges(1);
  in.m_wButton = 1 | 16;
  in.ButtonEdges(1);
  EXPECT_EQ(in.m_wButton, 16);
}

TEST_F(InputTest, HistoryRingsRunLengthsAndLookBack) {
  in.ClearHistory();
  const int16_t words[] = {0, 2, 2, 2, 6, 6, 1};
  for (int16_t w : words) {
    in.m_wDir = w;
    in.m_wButton = static_cast<int16_t>(w * 2);
    in.PushHistory();
  }
  EXPECT_EQ(in.m_nHistoryPos[0], 3);
  EXPECT_EQ(in.m_History[0][1].wWord, 2);
  EXPECT_EQ(in.m_History[0][1].nFrames, 3);
  const int n = sizeof words / sizeof words[0];
  for (int ago = 0; ago < n; ++ago) {
    EXPECT_EQ(in.GetHistory(0, ago), words[n - 1 - ago]) << ago;
    EXPECT_EQ(in.GetHistory(1, ago), words[n - 1 - ago] * 2) << ago;
  }
  // Three frames of the same word: GetHistory(0, 3) is the word before.
  in.ClearHistory();
  in.m_wDir = 4;
  in.PushHistory();
  in.m_wDir = 8;
  for (int i = 0; i < 3; ++i) in.PushHistory();
  EXPECT_EQ(in.m_History[0][in.m_nHistoryPos[0]].nFrames, 3);
  EXPECT_EQ(in.GetHistory(0, 2), 8);
  EXPECT_EQ(in.GetHistory(0, 3), 4);
}

TEST_F(InputTest, HistoryRingWrapsAfterThirtyTwoChanges) {
  in.ClearHistory();
  for (int i = 0; i < 40; ++i) {
    in.m_wDir = static_cast<int16_t>(i % 2 ? 1 : 2);
    in.PushHistory();
  }
  EXPECT_EQ(in.m_nHistoryPos[0], 40 % 32);
  for (int ago = 0; ago < 32; ++ago) EXPECT_EQ(in.GetHistory(0, ago), (39 - ago) % 2 ? 1 : 2) << ago;
}

TEST_F(InputTest, CountsStopAtTheLargestInt) {
  in.ClearHistory();
  in.m_History[0][0].nFrames = 2147483647;
  in.PushHistory();
  EXPECT_EQ(in.m_History[0][0].nFrames, 2147483647);
  cVector<KEYHIST> h(32, KEYHIST{1, 2147483647});
  cInputState::UpdateKeyHistory(h, 1, 1, 1);
  EXPECT_EQ(h[0].nFrames, 2147483647);
}

TEST_F(InputTest, PerKeyHistoriesFollowTheIndexTable) {
  // Direction word -> the direction history that reads pressed.
  struct Case {
    int16_t word;
    int index;
  } cases[] = {{0, 0}, {1, 1}, {2, 2}, {4, 3}, {8, 4}, {5, 5}, {9, 6}, {6, 7}, {10, 8}};
  for (const Case& c : cases) {
    in.ClearKeyHistories();
    in.m_wDir = c.word;
    in.m_wButton = 0;
    in.PushKeyHistories();
    for (int i = 0; i < 9; ++i) EXPECT_EQ(in.m_DirKeys[i][0].nState, i == c.index ? 1 : 0) << c.word << " " << i;
    EXPECT_EQ(in.m_DirKeys[9][0].nState, c.word ? 1 : 0);
  }
  in.ClearKeyHistories();
  in.m_wButton = 1 | 128;
  in.PushKeyHistories();
  EXPECT_EQ(in.m_ButtonKeys[0][0].nState, 0);
  EXPECT_EQ(in.m_ButtonKeys[1][0].nState, 1);
  EXPECT_EQ(in.m_ButtonKeys[2][0].nState, 0);
  EXPECT_EQ(in.m_ButtonKeys[8][0].nState, 1);
}

TEST_F(InputTest, PerKeyHistoryKeepsThirtyTwoNewestFirst) {
  cVector<KEYHIST> h(32, KEYHIST{0, 0});
  h[31] = KEYHIST{1, 77};                     // the oldest
  cInputState::UpdateKeyHistory(h, 0, 0, 0);  // pressed (word == value): a change
  cInputState::UpdateKeyHistory(h, 0, 0, 0);
  ASSERT_EQ(h.size(), 32u);
  EXPECT_EQ(h[0].nState, 1);
  EXPECT_EQ(h[0].nFrames, 2);
  EXPECT_EQ(h[31].nFrames, 0);                // the old last entry dropped
  cInputState::UpdateKeyHistory(h, 2, 1, 1);  // mask mode: 2 & 1 = 0, released
  EXPECT_EQ(h.size(), 32u);
  EXPECT_EQ(h[0].nState, 0);
  EXPECT_EQ(h[1].nFrames, 2);
}

TEST_F(InputTest, ResetAndCopies) {
  in.m_wDir = 3;
  in.m_wButton = 5;
  in.PushHistory();
  in.PushKeyHistories();
  cInputState copy = in;
  EXPECT_EQ(copy.m_DirKeys[9][0].nState, 1);
  EXPECT_EQ(copy.GetHistory(1, 0), 5);
  in.Reset();
  EXPECT_EQ(in.m_wDir, 0);
  EXPECT_EQ(in.m_wButton, 0);
  EXPECT_EQ(in.m_nDirCode, 5);
  EXPECT_EQ(in.m_DirKeys[9][0].nState, 0);
  EXPECT_EQ(in.GetHistory(1, 0), 0);
  EXPECT_EQ(copy.m_DirKeys[9][0].nState, 1);  // the copy has its own histories
}

TEST_F(InputTest, ScriptedKeysPlayFrameByFrame) {
  std::string error;
  ASSERT_TRUE(platform::SetKeyScript("# walk right, then jump\n0 RIGHT\n2 right z\n3\n", &error)) << error;
  std::vector<std::pair<int, int>> seen;
  for (int frame = 0; frame < 5; ++frame) {
    in.ReadInput(0, 3, 60);
    seen.emplace_back(in.m_wDir, in.m_wButton);
  }
  EXPECT_EQ(seen, (std::vector<std::pair<int, int>>{{2, 0}, {2, 0}, {2, 1}, {0, 0}, {0, 0}}));
  EXPECT_FALSE(platform::SetKeyScript("0 NOSUCHKEY\n", &error));
  EXPECT_NE(error.find("NOSUCHKEY"), std::string::npos);
  EXPECT_FALSE(platform::SetKeyScript("x LEFT\n", &error));
}

// A menu of ten rows read as the menu scenes read it: one device read, the
// button edges, the repeat, then the cursor. Each script gives the rows the
// cursor stood on after each frame.
TEST_F(InputTest, MenuCursorMovesOncePerPressEvenBetweenFramesAndRepeatsWhileHeld) {
  struct Case {
    const char* script;
    int frames;
    std::vector<int> rows;
  } cases[] = {
      // Down and up again between frames 2 and 3: one row, on frame 3 only.
      {"3 ~DOWN\n", 6, {0, 0, 0, 1, 1, 1}},
      // Two taps with a frame between them: two rows. (Taps before two
      // frames in a row read as Down held over both, as the menus see any
      // key: the repeat lets the second pass only after its delay.)
      {"1 ~DOWN\n3 ~DOWN\n", 5, {0, 1, 1, 2, 2}},
      {"1 ~DOWN\n2 ~DOWN\n", 4, {0, 1, 1, 1}},
      // Down held from frame 1 on: on the press, then 18 frames later and
      // every 6 after that.
      {"1 DOWN\n", 32, {0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
                        1, 1, 1, 2, 2, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 4}},
      // A tap of a key held anyway is no second press.
      {"1 DOWN\n2 DOWN ~DOWN\n3\n", 4, {0, 1, 1, 1}},
      // Z tapped between frames counts as one decide press: the cursor
      // stays and the button reads once.
      {"2 ~Z\n", 4, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    platform::ResetKeyScript();
    std::string error;
    ASSERT_TRUE(platform::SetKeyScript(c.script, &error)) << error;
    cInputState state;
    state.SetRepeat(18, 6);
    cCursor cursor;
    cursor.Reset();
    std::vector<int> rows;
    int decides = 0;
    for (int frame = 0; frame < c.frames; ++frame) {
      state.ReadInput(0, 3, 60);
      state.ButtonEdges(0);
      state.ApplyRepeat();
      if (state.m_wButton & 1) ++decides;
      cursor.MoveGrid(state.m_wDir, 0, 0, 0, 16, 1, 10);
      rows.push_back(cursor.m_pCurrent->nRow);
    }
    EXPECT_EQ(rows, c.rows) << c.script;
    EXPECT_EQ(decides, std::string(c.script).find('Z') != std::string::npos ? 1 : 0) << c.script;
  }
}

// A key of the window's keyboard: down and up between two frames reads as
// held for the next frame only; the desktop's repeated downs of a held key
// are no new press once the key is up again.
TEST_F(InputTest, WindowKeyPressesAreLatchedUntilTheNextFrame) {
  int sc[2];
  ASSERT_TRUE(platform::VirtualKeyToScancodes('X', sc));
  platform::BeginInputFrame();
  platform::SetScancodeDown(sc[0], true);
  platform::SetScancodeDown(sc[0], false);
  EXPECT_FALSE(platform::IsKeyDownThisFrame('X'));  // not before the frame begins
  platform::BeginInputFrame();
  EXPECT_TRUE(platform::IsKeyDownThisFrame('X'));
  EXPECT_FALSE(platform::IsKeyDown('X'));
  platform::BeginInputFrame();
  EXPECT_FALSE(platform::IsKeyDownThisFrame('X'));
  // Held over a frame with repeats, let go: the repeats do not latch.
  platform::SetScancodeDown(sc[0], true);
  platform::BeginInputFrame();
  EXPECT_TRUE(platform::IsKeyDownThisFrame('X'));
  platform::SetScancodeDown(sc[0], true);
  platform::SetScancodeDown(sc[0], true);
  platform::SetScancodeDown(sc[0], false);
  platform::BeginInputFrame();
  EXPECT_FALSE(platform::IsKeyDownThisFrame('X'));
}

TEST_F(InputTest, GlobalInputHoldsOnePlayer) { EXPECT_EQ(g_Input.size(), 1u); }

}  // namespace
