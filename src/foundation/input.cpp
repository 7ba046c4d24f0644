/*
 * Turns the keyboard and joysticks into a direction word, a button word and a direction code, and
 * keeps histories of the two words. Either ReadInput or ReadConfiguredInput fills them, whichever
 * g_KeyConfig.bUseConfig selects; the other returns 0 and touches nothing. PushHistory and
 * PushKeyHistories then count how many frames the words last. ApplyRepeat and ButtonEdges strip
 * bits from the same words in place, so calling them before or after the pushes decides what the
 * histories record.
 */
#include "foundation/input.h"

#include <algorithm>
#include <climits>

#include "platform/key_entry.h"
#include "platform/keyboard.h"

cVector<cInputState> g_Input(1);

namespace {

// Stops at INT32_MAX, since a signed overflow would be undefined and a wrapped count would make a
// long run look short.
void Saturate(int32_t& frames) {
  if (frames < INT32_MAX) ++frames;
}

// A key (virtual-key number) held now, or pressed since the last frame and
// let go again before this one.
bool KeyHeld(int vk) { return platform::IsKeyDownThisFrame(vk); }

}  // namespace

cInputState::cInputState()
    : m_DirKeys(kDirKeyHistories, cVector<KEYHIST>(kHistoryLength, KEYHIST{0, 0})),
      m_ButtonKeys(kButtonKeyHistories, cVector<KEYHIST>(kHistoryLength, KEYHIST{0, 0})) {}

// Gives joystick button n + 1 the mask bit n. Until this has run the masks are 0 and ReadInput
// sees no joystick buttons.
void cInputState::InitJoyButtons() {
  for (int i = 0; i < 8; ++i) m_wJoyMask[i] = static_cast<uint16_t>(1u << i);
}

void cInputState::SetRepeat(int delay, int interval) {
  m_nRepeatDelay = delay;
  // An interval of 0 would divide by zero: it repeats every frame instead.
  m_nRepeatInterval = interval > 0 ? interval : 1;
}

// The code must be exactly one stick direction: 256 + 1024, left and up together, matches no case
// and gives false.
bool cInputState::IsJoyAxisCode(const platform::JoystickState& pos, int code) {
  switch (code) {
    case JOY_CODE_LEFT: return pos.x <= kJoyLowThreshold;
    case JOY_CODE_RIGHT: return pos.x >= kJoyHighThreshold;
    case JOY_CODE_UP: return pos.y <= kJoyLowThreshold;
    case JOY_CODE_DOWN: return pos.y >= kJoyHighThreshold;
    default: return false;
  }
}

bool cInputState::PollJoystick(int joystick, int retryFrames, int32_t& ok, int32_t& retry,
                               platform::JoystickState& pos) {
  // After a failed read the next 2 * retryFrames calls return here without touching the device: 60
  // retry frames skip 120 calls, and the one after polls again. Both values start at 0, so the
  // first call polls at once.
  if (!ok && retry > 0) {
    --retry;
    return false;
  }
  if (!platform::ReadJoystick(joystick, pos)) {
    ok = 0;
    retry = 2 * retryFrames;
    return false;
  }
  ok = 1;
  return true;
}

// Expects m_nDirCode to start from 5 and each bit to be added once: left and up give 5 - 1 - 3 =
// 1. Left and right together cancel to 5 in the code, yet both bits stay in m_wDir.
void cInputState::AddDirection(int16_t bit) {
  m_wDir = static_cast<int16_t>(m_wDir | bit);
  switch (bit) {
    case DIR_LEFT: m_nDirCode -= 1; break;
    case DIR_RIGHT: m_nDirCode += 1; break;
    case DIR_UP: m_nDirCode -= 3; break;
    case DIR_DOWN: m_nDirCode += 3; break;
  }
}

int cInputState::ReadInput(int joystick, int flags, int retryFrames) {
  if (g_KeyConfig.bUseConfig) return 0;
  platform::BeginInputFrame();
  bool gaveDir = false, gaveButtons = false;
  platform::JoystickState pos;
  // The poll comes first in the condition, so the retry countdown runs even when flags leave the
  // joystick out.
  if (PollJoystick(joystick, retryFrames, m_bJoyOk, m_nJoyRetry, pos) && (flags & 1)) {
    m_nDirCode = 5;
    m_wDir = 0;
    if (pos.x <= kJoyLowThreshold)
      AddDirection(DIR_LEFT);
    else if (pos.x >= kJoyHighThreshold)
      AddDirection(DIR_RIGHT);
    if (pos.y <= kJoyLowThreshold)
      AddDirection(DIR_UP);
    else if (pos.y >= kJoyHighThreshold)
      AddDirection(DIR_DOWN);
    int16_t buttons = 0;
    for (int i = 0; i < 8; ++i)
      if (m_wJoyMask[i] & pos.buttons) buttons = static_cast<int16_t>(buttons | (1 << i));
    m_wButton = buttons;
    // Only a stick off centre or a pressed button shuts out the keyboard, and each separately: a
    // stick direction can go with keyboard buttons.
    gaveDir = m_nDirCode != 5;
    gaveButtons = m_wButton != 0;
  }
  if (flags & 2) {
    if (!gaveDir) {
      m_wDir = 0;
      m_nDirCode = 5;
      static const int arrows[4] = {platform::VK_LEFT, platform::VK_RIGHT, platform::VK_UP, platform::VK_DOWN};
      static const int16_t bits[4] = {DIR_LEFT, DIR_RIGHT, DIR_UP, DIR_DOWN};
      for (int i = 0; i < 4; ++i)
        if (KeyHeld(arrows[i])) AddDirection(bits[i]);
    }
    if (!gaveButtons) {
      static const char keys[8] = {'Z', 'X', 'C', 'V', 'A', 'S', 'D', 'F'};
      int16_t buttons = 0;
      for (int i = 0; i < 8; ++i)
        if (KeyHeld(keys[i])) buttons = static_cast<int16_t>(buttons | (1 << i));
      m_wButton = buttons;
    }
  }
  return 1;
}

int cInputState::ReadConfiguredInput(int players, int retryFrames) {
  const KEYCONFIG& config = g_KeyConfig;
  if (!config.bUseConfig) return 0;
  platform::BeginInputFrame();
  // Only the joysticks there is room for are polled; an entry naming any
  // other joystick is never held.
  const int joyCount = std::clamp(config.nJoyCount, 0, static_cast<int32_t>(platform::kMaxJoysticks));
  platform::JoystickState pos[platform::kMaxJoysticks];
  bool polled[platform::kMaxJoysticks] = {};
  // Each joystick is read once, before any entry is tested, so all entries that name it judge the
  // same sample.
  for (int j = 0; j < joyCount; ++j) polled[j] = PollJoystick(j, retryFrames, m_bJoyOkAt[j], m_nJoyRetryAt[j], pos[j]);
  // The record holds 12 entries whatever its key count says.
  const int keyCount = std::min(config.nKeyCount, static_cast<int32_t>(kKeyConfigEntries));
  auto held = [&](const KEYENTRY& e) {
    if (e.nDevice == kKeyboardDevice) return KeyHeld(e.wCode);
    if (e.nDevice < 0 || e.nDevice >= joyCount || !polled[e.nDevice]) return false;
    const platform::JoystickState& p = pos[e.nDevice];
    // The code serves as a stick direction and as a button mask at once: 256 is left and also
    // button bit 8, and a mask of several bits is held when any one of them is.
    return IsJoyAxisCode(p, e.wCode) || (e.wCode & p.buttons) != 0;
  };
  // At most one player is read, whatever the count asked for; with 0 players the words keep their
  // values.
  for (int player = 0; player < std::min(players, 1); ++player) {
    m_wDir = 0;
    m_wButton = 0;
    m_nDirCode = 5;
    static const int16_t bits[4] = {DIR_LEFT, DIR_RIGHT, DIR_UP, DIR_DOWN};
    for (int i = 0; i < 4; ++i)
      if (held(config.Keys[i])) AddDirection(bits[i]);
    for (int j = 0; 4 + j < keyCount; ++j)
      if (held(config.Keys[4 + j])) m_wButton = static_cast<int16_t>(m_wButton | (1 << j));
  }
  return 1;
}

// Left wins over right and up over down, unlike m_nDirCode, where opposites cancel. Right and down
// give 6 + 3 = 9.
int cInputState::GetDirection(int dirBits) {
  int code = (dirBits & DIR_LEFT) ? 4 : (dirBits & DIR_RIGHT) ? 6 : 5;
  if (dirBits & DIR_UP)
    code -= 3;
  else if (dirBits & DIR_DOWN)
    code += 3;
  return code;
}

void cInputState::ClearDirection() {
  m_wDir = 0;
  m_nDirCode = 5;
}

void cInputState::ClearButtons() { m_wButton = 0; }

void cInputState::ClearHistory() {
  for (auto& ring : m_History)
    for (auto& entry : ring) entry = WORDHIST{0, 0};
  m_nHistoryPos[0] = m_nHistoryPos[1] = 0;
}

void cInputState::PushHistory() {
  const int16_t words[2] = {m_wDir, m_wButton};
  for (int r = 0; r < 2; ++r) {
    int32_t& pos = m_nHistoryPos[r];
    // The mask brings any stored position into 0-31, which works because kHistoryLength is a power
    // of two.
    pos &= kHistoryLength - 1;
    WORDHIST& current = m_History[r][pos];
    if (current.wWord == words[r]) {
      Saturate(current.nFrames);
    } else {
      // A changed word starts a new run in the next slot, over the oldest one. From a cleared ring
      // the words 0, 0, 4, 4, 4 leave the runs {0, 2} and {4, 3}.
      pos = (pos + 1) % kHistoryLength;
      m_History[r][pos] = WORDHIST{words[r], 1};
    }
  }
}

uint16_t cInputState::GetHistory(int ring, int framesAgo) const {
  if (ring < 0 || ring > 1) return 0;
  int pos = m_nHistoryPos[ring] & (kHistoryLength - 1);
  // Counts from 1, in 64 bits so that the largest framesAgo cannot overflow. With the runs {0, 2}
  // and {4, 3}, 3 frames ago makes n 4; the newest run takes 3 of it, and the 1 left falls in the
  // older run, word 0.
  int64_t n = static_cast<int64_t>(framesAgo) + 1;
  for (int i = 0; i < kHistoryLength; ++i) {
    const WORDHIST& entry = m_History[ring][pos];
    if (n <= entry.nFrames) break;
    n -= entry.nFrames;
    pos = (pos + kHistoryLength - 1) % kHistoryLength;
  }
  return static_cast<uint16_t>(m_History[ring][pos].wWord);
}

void cInputState::ClearKeyHistories() {
  for (auto* group : {&m_DirKeys, &m_ButtonKeys})
    for (auto& history : *group) history.assign(kHistoryLength, KEYHIST{0, 0});
}

// The newest run is at index 0. With maskMode 0 the word must equal value; otherwise one shared
// bit is enough: up-left (5) is no match for left (1) exactly, but is one for the mask 15.
void cInputState::UpdateKeyHistory(cVector<KEYHIST>& history, int word, int value, int maskMode) {
  const int pressed = maskMode ? ((word & value) != 0) : (word == value);
  if (history.empty() || pressed != history[0].nState) {
    history.insert(history.begin(), KEYHIST{pressed, 1});
    // Drops the oldest run, so the history keeps its fixed length after the insertion.
    history.resize(kHistoryLength, KEYHIST{0, 0});
  } else {
    Saturate(history[0].nFrames);
  }
}

void cInputState::PushKeyHistories() {
  // Direction group: exact words, then "any direction".
  static const int dirWords[9] = {0, 1, 2, 4, 8, 5, 9, 6, 10};
  // Widened through uint16_t so that a set top bit does not spread into the upper half of the int.
  const int dir = static_cast<uint16_t>(m_wDir);
  const int buttons = static_cast<uint16_t>(m_wButton);
  for (int i = 0; i < 9 && i < static_cast<int>(m_DirKeys.size()); ++i)
    UpdateKeyHistory(m_DirKeys[i], dir, dirWords[i], 0);
  if (m_DirKeys.size() > 9) UpdateKeyHistory(m_DirKeys[9], dir, 15, 1);
  // Button group: no button, then each button.
  if (!m_ButtonKeys.empty()) UpdateKeyHistory(m_ButtonKeys[0], buttons, 0, 0);
  for (int i = 1; i < 9 && i < static_cast<int>(m_ButtonKeys.size()); ++i)
    UpdateKeyHistory(m_ButtonKeys[i], buttons, 1 << (i - 1), 1);
}

// The repeat counters, the button latch and the joystick retries are left as they are.
void cInputState::Reset() {
  ClearHistory();
  ClearKeyHistories();
  ClearDirection();
  ClearButtons();
}

void cInputState::ApplyRepeat() {
  // The low four bits are this frame's directions and the next four those of the call before, so
  // this must run once per frame on a freshly read word. The bits are stored before any are
  // stripped; otherwise a suppressed direction would look released.
  m_wDirShift = static_cast<int16_t>((static_cast<uint16_t>(m_wDirShift) << 4) | static_cast<uint16_t>(m_wDir & 15));
  const int shift = static_cast<uint16_t>(m_wDirShift);
  const int interval = m_nRepeatInterval > 0 ? m_nRepeatInterval : 1;
  struct Axis {
    int bits;
    int32_t* count;
  } axes[2] = {{DIR_LEFT | DIR_RIGHT, &m_nRepeatH}, {DIR_UP | DIR_DOWN, &m_nRepeatV}};
  for (const Axis& a : axes) {
    if ((shift & a.bits) != ((shift >> 4) & a.bits)) {
      *a.count = 0;
      continue;
    }
    Saturate(*a.count);
    // A change of the axis passes at once with the count at 0. With a delay of 20 and an interval
    // of 5, a held direction is then suppressed for counts 1 to 19 and passes at 20, 25, 30 and so
    // on.
    if (!(*a.count >= m_nRepeatDelay && *a.count % interval == 0)) m_wDir = static_cast<int16_t>(m_wDir & ~a.bits);
  }
}

void cInputState::ButtonEdges(int mask) {
  if (mask == 0) mask = 0xFF;
  // Kept because the loop clears bits of m_wButton: the latch may open only when no masked button
  // was held to begin with. One latch serves the whole mask, so a second button pressed while the
  // first is held gives nothing.
  const int start = m_wButton;
  for (int bit = 0; bit < 16; ++bit) {
    const int b = 1 << bit;
    if (!(mask & b)) continue;
    if (m_bButtonLatch && (m_wButton & b)) m_wButton = static_cast<int16_t>(m_wButton & ~b);
    if ((m_wButton & b) && !m_bButtonLatch) {
      m_bButtonLatch = 1;
      return;
    }
  }
  if (start & mask)
    m_wButton = static_cast<int16_t>(m_wButton & ~mask);
  else
    m_bButtonLatch = 0;
}
