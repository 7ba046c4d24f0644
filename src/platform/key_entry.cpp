#include "platform/key_entry.h"

#include <algorithm>
#include <cerrno>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <utility>
#include <vector>

#include "platform/backend.h"
#include "platform/dialog.h"
#include "platform/files.h"
#include "platform/keyboard.h"
#include "platform/window.h"

namespace platform {
namespace {

// The key script of the headless backend.
struct KeyScript {
  std::mutex m;
  std::map<int, std::vector<int>> lines;  // frame -> held keys
  std::map<int, std::vector<int>> taps;   // frame -> keys pressed and let go before it
  int frame = -1;
  std::vector<int> held;  // keys the script holds now
};

KeyScript& Script() {
  static KeyScript* s = new KeyScript;
  return *s;
}

int ParseKeyName(const std::string& word) {
  static const std::map<std::string, int> names = {
      {"LEFT", VK_LEFT},       {"RIGHT", VK_RIGHT},   {"UP", VK_UP},      {"DOWN", VK_DOWN},   {"RETURN", VK_RETURN},
      {"ENTER", VK_RETURN},    {"ESCAPE", VK_ESCAPE}, {"ESC", VK_ESCAPE}, {"SPACE", VK_SPACE}, {"SHIFT", VK_SHIFT},
      {"CONTROL", VK_CONTROL}, {"CTRL", VK_CONTROL},  {"TAB", VK_TAB},    {"BACK", VK_BACK},
  };
  std::string upper;
  for (char c : word) upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (auto it = names.find(upper); it != names.end()) return it->second;
  if (upper.size() == 1 && std::isalnum(static_cast<unsigned char>(upper[0]))) return upper[0];
  if (upper.size() >= 2 && upper[0] == 'F' && std::isdigit(static_cast<unsigned char>(upper[1]))) {
    int n = std::atoi(upper.c_str() + 1);
    if (n >= 1 && n <= 12 && upper == "F" + std::to_string(n)) return VK_F1 + n - 1;
    return 0;
  }
  if (!word.empty() && std::isdigit(static_cast<unsigned char>(word[0]))) {
    char* end = nullptr;
    long v = std::strtol(word.c_str(), &end, 0);
    if (*end == '\0' && v >= 1 && v <= 255) return static_cast<int>(v);
  }
  return 0;
}

bool Holds(const std::vector<int>& keys, int vk) { return std::find(keys.begin(), keys.end(), vk) != keys.end(); }

bool IsModifier(int vk) { return vk == VK_SHIFT || vk == VK_CONTROL || vk == VK_MENU || (vk >= 0xA0 && vk <= 0xA5); }

// A key of the script going down or up.
struct KeyChange {
  int vk;
  bool down;
};

// The changes of a script line, in order: the keys it no longer holds are
// let go; those it holds anew and those it taps go down together (the
// modifiers first); the tapped ones are let go again in the opposite order.
std::vector<KeyChange> ChangesOf(const std::vector<int>& before, const std::vector<int>& after,
                                 const std::vector<int>& taps) {
  std::vector<KeyChange> changes;
  for (int vk : before)
    if (!Holds(after, vk)) changes.push_back({vk, false});
  std::vector<int> pressed, tapped;
  for (int vk : after)
    if (!Holds(before, vk)) pressed.push_back(vk);
  for (int vk : taps)
    if (!Holds(after, vk)) tapped.push_back(vk);
  pressed.insert(pressed.end(), tapped.begin(), tapped.end());
  std::stable_partition(pressed.begin(), pressed.end(), IsModifier);
  for (int vk : pressed) changes.push_back({vk, true});
  for (auto vk = tapped.rbegin(); vk != tapped.rend(); ++vk) changes.push_back({*vk, false});
  return changes;
}

// A key of the script goes down or up as a key of the keyboard would, in
// the main window; a mouse button only changes the state. Only a change is
// entered: a key named twice (Shift and left Shift) goes down once.
void EnterScriptedKey(const KeyChange& change) {
  int sc[2];
  if (!VirtualKeyToScancodes(change.vk, sc)) {
    SetMouseButtonDown(change.vk, change.down);
    return;
  }
  const WindowHandle main = GetMainWindow();
  for (int i = 0; i < (change.down ? 1 : 2); ++i) {
    if (!sc[i] || IsScancodeDown(sc[i]) == change.down) continue;
    EnterKey(main, sc[i], change.down, false, IsKeyDown(VK_CONTROL));
  }
}

}  // namespace

void EnterKey(WindowHandle window, int scancode, bool down, bool repeat, bool control) {
  SetScancodeDown(scancode, down);
  const int vk = ScancodeToVirtualKey(scancode);
  if (!vk || !window) return;
  // Repeat count 1, the scan code in bits 16-23, the previous state in bit
  // 30 and the transition in bit 31.
  uint32_t lp = 1u | ((static_cast<uint32_t>(scancode) & 0xFF) << 16);
  if (!down || repeat) lp |= 1u << 30;
  if (!down) lp |= 1u << 31;
  if (control) lp |= static_cast<uint32_t>(kKeyControlHeld);
  if (CallKeyboardHook(0, static_cast<uintptr_t>(vk), static_cast<intptr_t>(lp))) return;
  PostMessageTo(KeyTarget(window), down ? WM_KEYDOWN : WM_KEYUP, static_cast<uintptr_t>(vk), static_cast<intptr_t>(lp));
}

bool SetKeyScript(const std::string& text, std::string* error) {
  std::map<int, std::vector<int>> lines, taps;
  std::istringstream in(text);
  std::string line;
  int lineNo = 0;
  while (std::getline(in, line)) {
    ++lineNo;
    std::istringstream words(line);
    std::string first;
    if (!(words >> first) || first[0] == '#') continue;
    char* end = nullptr;
    long frame = std::strtol(first.c_str(), &end, 10);
    if (*end != '\0' || frame < 0 || frame > 100000000) {
      if (error) *error = "line " + std::to_string(lineNo) + ": bad frame \"" + first + "\"";
      return false;
    }
    std::vector<int> keys, tapped;
    std::string word;
    while (words >> word) {
      const bool tap = word.size() > 1 && word[0] == '~';
      int vk = ParseKeyName(tap ? word.substr(1) : word);
      if (vk == 0) {
        if (error) *error = "line " + std::to_string(lineNo) + ": unknown key \"" + word + "\"";
        return false;
      }
      (tap ? tapped : keys).push_back(vk);
    }
    lines[static_cast<int>(frame)] = std::move(keys);
    if (!tapped.empty()) taps[static_cast<int>(frame)] = std::move(tapped);
  }
  KeyScript& s = Script();
  std::lock_guard lk(s.m);
  s.lines = std::move(lines);
  s.taps = std::move(taps);
  return true;
}

bool LoadKeyScriptFile(const std::string& path, std::string* error) {
  errno = 0;
  std::ifstream f(path, std::ios::binary);
  if (!f) {
    const int why = errno;
    if (error) *error = "cannot open " + path + (why ? " (" + ReadFailureOf(why) + ")" : "");
    return false;
  }
  std::ostringstream text;
  text << f.rdbuf();
  return SetKeyScript(text.str(), error);
}

int BeginInputFrame() {
  KeyScript& s = Script();
  if (!IsHeadless()) {
    std::lock_guard lk(s.m);
    TakeLatchedPresses();
    return ++s.frame;
  }
  int frame = 0;
  std::vector<KeyChange> changes;
  {
    std::lock_guard lk(s.m);
    frame = ++s.frame;
    if (const auto line = s.lines.find(frame); line != s.lines.end()) {
      const auto tap = s.taps.find(frame);
      changes = ChangesOf(s.held, line->second, tap != s.taps.end() ? tap->second : std::vector<int>{});
      s.held = line->second;
    }
  }
  // The keys come in on the window thread, as the desktop's do; the
  // script's lock is not held meanwhile, so that nothing the window thread
  // does there waits for this thread.
  if (!changes.empty())
    RunOnUiThread([&changes] {
      for (const KeyChange& change : changes) EnterScriptedKey(change);
    });
  TakeLatchedPresses();
  return frame;
}

void ResetKeyScript() {
  KeyScript& s = Script();
  {
    std::lock_guard lk(s.m);
    s.lines.clear();
    s.taps.clear();
    s.frame = -1;
    s.held.clear();
  }
  ReleaseAllKeys();
}

}  // namespace platform
