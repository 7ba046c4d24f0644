/*
 * Keeps a table of joystick states that other threads can read while the window thread alone deals
 * with SDL devices. UpdateJoysticks opens what is plugged in on its first pass, then reads every
 * open device and publishes its state under a mutex; ReadJoystick copies from that table and never
 * calls SDL. Plug and unplug events enter through JoystickAdded and JoystickRemoved, and share the
 * device table with the update pass. In headless runs no device is opened and SetScriptedJoystick
 * fills the same slots directly. Virtual joysticks are attached to SDL and then come in by the
 * same route as real ones.
 */
#include "platform/joystick.h"

#include <SDL.h>

#include <array>
#include <mutex>

#include "platform/backend.h"

namespace platform {
namespace {

struct Slot {
  bool present = false;
  JoystickState state;
};

// Guards g_slots only. The device table needs no lock because it stays on the window thread.
std::mutex g_slotMutex;
std::array<Slot, kMaxJoysticks> g_slots;

// Window thread only.
struct Device {
  SDL_Joystick* joy = nullptr;
  SDL_GameController* pad = nullptr;
  SDL_JoystickID id = -1;
};
std::array<Device, kMaxJoysticks> g_devices;
bool g_opened = false;

// Presence and state change under one lock, so a reader never sees a new state with an old
// presence. The slot must already be in range.
void Publish(int slot, bool present, const JoystickState& state) {
  std::lock_guard lk(g_slotMutex);
  g_slots[slot].present = present;
  g_slots[slot].state = state;
}

// A pressed direction overrides the stick completely; with both pressed, low (left or up) wins.
uint32_t Pad(uint32_t axis, bool low, bool high) {
  if (low) return 0;
  if (high) return 65535;
  return axis;
}

// Reads the values SDL holds from its last joystick update; it does not ask for a new one. Axes
// that a device lacks keep the centred default of JoystickState.
JoystickState ReadDevice(const Device& d) {
  JoystickState s;
  if (d.pad) {
    SDL_GameController* p = d.pad;
    s.x = Pad(AxisToUnsigned(SDL_GameControllerGetAxis(p, SDL_CONTROLLER_AXIS_LEFTX)),
              SDL_GameControllerGetButton(p, SDL_CONTROLLER_BUTTON_DPAD_LEFT),
              SDL_GameControllerGetButton(p, SDL_CONTROLLER_BUTTON_DPAD_RIGHT));
    s.y = Pad(AxisToUnsigned(SDL_GameControllerGetAxis(p, SDL_CONTROLLER_AXIS_LEFTY)),
              SDL_GameControllerGetButton(p, SDL_CONTROLLER_BUTTON_DPAD_UP),
              SDL_GameControllerGetButton(p, SDL_CONTROLLER_BUTTON_DPAD_DOWN));
    static const SDL_GameControllerButton order[] = {SDL_CONTROLLER_BUTTON_A,
                                                     SDL_CONTROLLER_BUTTON_B,
                                                     SDL_CONTROLLER_BUTTON_X,
                                                     SDL_CONTROLLER_BUTTON_Y,
                                                     SDL_CONTROLLER_BUTTON_LEFTSHOULDER,
                                                     SDL_CONTROLLER_BUTTON_RIGHTSHOULDER,
                                                     SDL_CONTROLLER_BUTTON_BACK,
                                                     SDL_CONTROLLER_BUTTON_START,
                                                     SDL_CONTROLLER_BUTTON_LEFTSTICK,
                                                     SDL_CONTROLLER_BUTTON_RIGHTSTICK,
                                                     SDL_CONTROLLER_BUTTON_GUIDE};
    // The position in order gives the bit: the left shoulder, at index 4, sets bit 4, whatever
    // SDL's own number for it.
    for (int i = 0; i < static_cast<int>(std::size(order)); ++i)
      if (SDL_GameControllerGetButton(p, order[i])) s.buttons |= 1u << i;
    return s;
  }
  SDL_Joystick* j = d.joy;
  if (SDL_JoystickNumAxes(j) > 0) s.x = AxisToUnsigned(SDL_JoystickGetAxis(j, 0));
  if (SDL_JoystickNumAxes(j) > 1) s.y = AxisToUnsigned(SDL_JoystickGetAxis(j, 1));
  if (SDL_JoystickNumHats(j) > 0) {
    Uint8 hat = SDL_JoystickGetHat(j, 0);
    // Hat directions are separate bits, so a diagonal such as left and up moves both axes to their
    // ends.
    s.x = Pad(s.x, hat & SDL_HAT_LEFT, hat & SDL_HAT_RIGHT);
    s.y = Pad(s.y, hat & SDL_HAT_UP, hat & SDL_HAT_DOWN);
  }
  int n = SDL_JoystickNumButtons(j);
  for (int i = 0; i < n && i < 32; ++i)
    if (SDL_JoystickGetButton(j, i)) s.buttons |= 1u << i;
  return s;
}

void Close(int slot) {
  Device& d = g_devices[slot];
  // Closing the controller also gives up the joystick it holds, so just one of the two calls is
  // made.
  if (d.pad)
    SDL_GameControllerClose(d.pad);
  else if (d.joy)
    SDL_JoystickClose(d.joy);
  d = Device{};
  Publish(slot, false, {});
}

}  // namespace

bool ReadJoystick(int number, JoystickState& state) {
  if (number < 0 || number >= kMaxJoysticks) return false;
  std::lock_guard lk(g_slotMutex);
  if (!g_slots[number].present) return false;
  // Copied under the lock, so axes and buttons come from the same pass. When the result is false,
  // state is left unchanged.
  state = g_slots[number].state;
  return true;
}

void SetScriptedJoystick(int number, bool present, const JoystickState& state) {
  if (number < 0 || number >= kMaxJoysticks) return;
  Publish(number, present, state);
}

void JoystickAdded(int deviceIndex) {
  if (IsHeadless()) return;
  // A device index shifts as devices come and go, while the instance id stays with the device. The
  // id is what shows that a device found by the first scan is the one a plug-in event reports
  // again.
  SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(deviceIndex);
  for (const Device& d : g_devices)
    if ((d.joy || d.pad) && d.id == id) return;  // already open
  int slot = -1;
  for (int i = 0; i < kMaxJoysticks; ++i)
    if (!g_devices[i].joy && !g_devices[i].pad) {
      slot = i;
      break;
    }
  // With all 16 slots taken the device is ignored.
  if (slot < 0) return;
  Device d;
  // If opening it as a controller fails, it is still tried as a plain joystick below.
  if (SDL_IsGameController(deviceIndex)) d.pad = SDL_GameControllerOpen(deviceIndex);
  if (d.pad)
    d.joy = SDL_GameControllerGetJoystick(d.pad);
  else
    d.joy = SDL_JoystickOpen(deviceIndex);
  if (!d.joy) return;
  d.id = SDL_JoystickInstanceID(d.joy);
  g_devices[slot] = d;
  // Published at once, so readers need not wait for the next update pass.
  Publish(slot, true, ReadDevice(d));
}

void JoystickRemoved(int instanceId) {
  // Finds nothing when UpdateJoysticks has already noticed the loss and closed the slot, so the
  // event may arrive late.
  for (int i = 0; i < kMaxJoysticks; ++i)
    if ((g_devices[i].joy || g_devices[i].pad) && g_devices[i].id == instanceId) Close(i);
}

void UpdateJoysticks() {
  if (IsHeadless()) return;
  if (!g_opened) {
    g_opened = true;
    for (int i = 0; i < SDL_NumJoysticks(); ++i) JoystickAdded(i);
  }
  for (int i = 0; i < kMaxJoysticks; ++i) {
    const Device& d = g_devices[i];
    if (!d.joy) continue;
    // Catches a device that has gone before its removal event is handled. Close resets the entry
    // that d refers to, so d must not be read afterwards.
    if (!SDL_JoystickGetAttached(d.joy)) {
      Close(i);
      continue;
    }
    Publish(i, true, ReadDevice(d));
  }
}

namespace {
// Window thread only: the program's own joysticks, by instance id.
std::array<SDL_Joystick*, kMaxJoysticks> g_virtual{};
}  // namespace

int AttachVirtualJoystick(bool gameController) {
  if (IsHeadless() || !SDL_WasInit(SDL_INIT_JOYSTICK)) return -1;
  SDL_VirtualJoystickDesc desc{};
  desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
  if (gameController) {
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_DPAD_RIGHT + 1;
    // One bit for each control present: 15 buttons give 0x7FFF, and the 6 axes below give 0x3F.
    desc.button_mask = (1u << desc.nbuttons) - 1;
    desc.axis_mask = (1u << desc.naxes) - 1;
    desc.name = "virtual pad";
  } else {
    desc.type = SDL_JOYSTICK_TYPE_UNKNOWN;
    desc.naxes = 2;
    desc.nbuttons = 12;
    desc.nhats = 1;
    desc.name = "virtual joystick";
  }
  int device = SDL_JoystickAttachVirtualEx(&desc);
  if (device < 0) return -1;
  // This handle is separate from the one JoystickAdded opens for the slot. SDL counts the opens of
  // a device, so closing one leaves the other usable.
  SDL_Joystick* j = SDL_JoystickOpen(device);
  if (!j) {
    SDL_JoystickDetachVirtual(device);
    return -1;
  }
  for (auto& v : g_virtual)
    if (!v) {
      v = j;
      return SDL_JoystickInstanceID(j);
    }
  // No free entry to remember it by: both steps are undone so that no unreachable device stays
  // attached.
  SDL_JoystickClose(j);
  SDL_JoystickDetachVirtual(device);
  return -1;
}

namespace {
SDL_Joystick* Virtual(int id) {
  for (SDL_Joystick* v : g_virtual)
    if (v && SDL_JoystickInstanceID(v) == id) return v;
  return nullptr;
}
}  // namespace

bool SetVirtualJoystick(int id, int x, int y, uint32_t buttons, int hat) {
  SDL_Joystick* j = Virtual(id);
  if (!j) return false;
  // SDL applies these values at its next joystick update, so ReadJoystick shows them only after
  // that and a following UpdateJoysticks.
  SDL_JoystickSetVirtualAxis(j, 0, static_cast<Sint16>(x));
  SDL_JoystickSetVirtualAxis(j, 1, static_cast<Sint16>(y));
  for (int i = 0; i < SDL_JoystickNumButtons(j) && i < 32; ++i) SDL_JoystickSetVirtualButton(j, i, (buttons >> i) & 1);
  // A virtual pad has no hat, so hat is ignored there; its directions are buttons 11 to 14.
  if (SDL_JoystickNumHats(j) > 0) SDL_JoystickSetVirtualHat(j, 0, static_cast<Uint8>(hat));
  return true;
}

bool DetachVirtualJoystick(int id) {
  for (auto& v : g_virtual) {
    if (!v || SDL_JoystickInstanceID(v) != id) continue;
    int device = -1;
    // Detaching takes a device index, not an id, so the index is looked up while the handle is
    // still open.
    for (int i = 0; i < SDL_NumJoysticks(); ++i)
      if (SDL_JoystickGetDeviceInstanceID(i) == id) device = i;
    SDL_JoystickClose(v);
    // v refers to the table entry, so this frees it for a later attach even if the detach below
    // fails.
    v = nullptr;
    return device >= 0 && SDL_JoystickDetachVirtual(device) == 0;
  }
  return false;
}

void CloseJoysticks() {
  for (auto& v : g_virtual)
    if (v) DetachVirtualJoystick(SDL_JoystickInstanceID(v));
  // Only slots with an open device are cleared; scripted ones keep their state.
  for (int i = 0; i < kMaxJoysticks; ++i)
    if (g_devices[i].joy || g_devices[i].pad) Close(i);
  // Lets the next UpdateJoysticks scan for plugged-in devices again.
  g_opened = false;
}

}  // namespace platform
