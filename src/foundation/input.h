#pragma once
#include <cstdint>

#include "foundation/containers.h"
#include "foundation/keyconfig.h"  // IWYU pragma: export
#include "platform/joystick.h"

// The input state of one player: four directions and eight buttons, read
// once per frame from the keyboard and the joysticks, with the histories
// the replays and the key conditions use and the filters of the menus.
//
// Direction bits: 1 left, 2 right, 4 up, 8 down. Button bits: bit n =
// button n + 1. Direction code: 5 at rest, left -1, right +1, up -3,
// down +3 (1 up-left ... 9 down-right).

enum : int16_t { DIR_LEFT = 1, DIR_RIGHT = 2, DIR_UP = 4, DIR_DOWN = 8 };

// Stick codes of a joystick entry of the key configuration.
enum : uint16_t { JOY_CODE_LEFT = 256, JOY_CODE_RIGHT = 512, JOY_CODE_UP = 1024, JOY_CODE_DOWN = 2048 };
// Stick thresholds on the 0-65535 axes.
constexpr uint32_t kJoyLowThreshold = 10000;
constexpr uint32_t kJoyHighThreshold = 55535;

// One run of a history ring: the word and the frames it lasted.
struct WORDHIST {
  int16_t wWord;
  int32_t nFrames;
};
// One run of a per-key history: pressed or not, and for how many frames.
struct KEYHIST {
  int32_t nState;
  int32_t nFrames;
};

constexpr int kHistoryLength = 32;
constexpr int kDirKeyHistories = 10;
constexpr int kButtonKeyHistories = 9;

class cInputState {
 public:
  cInputState();

  // Devices. ReadInput: the built-in mapping (joystick id and the keyboard;
  // flags bit 0 reads the joystick, bit 1 the keyboard); 0 and no change
  // while the key configuration is in use. ReadConfiguredInput: the
  // configured mapping; 0 and no change while it is not in use.
  int ReadInput(int joystick, int flags, int retryFrames);
  int ReadConfiguredInput(int players, int retryFrames);
  static bool IsJoyAxisCode(const platform::JoystickState& pos, int code);

  void InitJoyButtons();
  void SetRepeat(int delay, int interval);

  static int GetDirection(int dirBits);
  void ClearDirection();
  void ClearButtons();

  void ClearHistory();
  void PushHistory();
  uint16_t GetHistory(int ring, int framesAgo) const;

  void ClearKeyHistories();
  void PushKeyHistories();
  static void UpdateKeyHistory(cVector<KEYHIST>& history, int word, int value, int maskMode);

  void Reset();

  // Menu filters: auto-repeat of the direction bits, and single presses of
  // the masked buttons (mask 0 = all eight).
  void ApplyRepeat();
  void ButtonEdges(int mask);

  int16_t m_wDir = 0;
  int16_t m_wButton = 0;
  int16_t m_wDirShift = 0;
  WORDHIST m_History[2][kHistoryLength] = {};  // ring 0 directions, ring 1 buttons
  int32_t m_nHistoryPos[2] = {};
  cVector<cVector<KEYHIST>> m_DirKeys;
  cVector<cVector<KEYHIST>> m_ButtonKeys;
  int32_t m_nDirCode = 0;
  int32_t m_nRepeatH = 0;
  int32_t m_nRepeatV = 0;
  int32_t m_nRepeatDelay = 0;
  int32_t m_nRepeatInterval = 0;
  int32_t m_bButtonLatch = 0;
  uint16_t m_wJoyMask[8] = {};
  int32_t m_bJoyOk = 0;  // the built-in mapping's joystick
  int32_t m_nJoyRetry = 0;
  // The configured mapping keeps the poll result and the retry countdown of
  // each joystick apart, so that a missing one never holds back the others.
  int32_t m_bJoyOkAt[platform::kMaxJoysticks] = {};
  int32_t m_nJoyRetryAt[platform::kMaxJoysticks] = {};

 private:
  bool PollJoystick(int joystick, int retryFrames, int32_t& ok, int32_t& retry, platform::JoystickState& pos);
  void AddDirection(int16_t bit);
};

// The input of player 1.
extern cVector<cInputState> g_Input;
