#pragma once
#include <cstdint>

// Joysticks that any thread may read.
//
// Joystick numbers are slots 0, 1, ... in the order the devices were
// plugged in; a device that is unplugged frees its slot and the next one
// plugged in takes the lowest free slot. The window thread opens and closes
// devices as they come and go and copies each one's state into its slot
// once per pass of its event loop; ReadJoystick reads that copy.
//
// Both axes run from 0 (left, up) to 65535 (right, down), centre 32767 or
// 32768. A device the system knows as a game controller reads its left
// stick, with the direction pad pushing the axis to its end, and buttons
// A B X Y, left and right shoulder, back, start as buttons 1-8 (bits 0-7),
// then the stick presses and the guide button. Any other joystick reads its
// first two axes, its first hat like the pad and its buttons in order.
//
// Headless backend: no device is opened; tests and scripted runs place
// joysticks with SetScriptedJoystick.
namespace platform {

constexpr int kMaxJoysticks = 16;

struct JoystickState {
  uint32_t x = 32767;
  uint32_t y = 32767;
  uint32_t buttons = 0;  // bit n = button n + 1
};

// False when no joystick is in that slot (or the number is out of range).
bool ReadJoystick(int number, JoystickState& state);

// Headless: puts a joystick with this state into the slot, or takes it out.
void SetScriptedJoystick(int number, bool present, const JoystickState& state = {});

// Window thread: opens the devices already plugged in (once) and refreshes
// every slot from its device. Called by the window layer's event pass.
void UpdateJoysticks();
// Window thread: a device was plugged in (device index) or removed
// (instance id), from the window layer's events.
void JoystickAdded(int deviceIndex);
void JoystickRemoved(int instanceId);
// Window thread: closes every device.
void CloseJoysticks();

// A joystick of the program's own making, plugged in and read like a
// device (real backend, once a window is open): tests drive the device path
// with it. A plain one has two axes, twelve buttons and a hat; a game
// controller has the standard pad's six axes and fifteen buttons, in the
// order A, B, X, Y, back, guide, start, left stick, right stick, left and
// right shoulder, pad up, down, left, right. Attach returns its id, or -1.
int AttachVirtualJoystick(bool gameController);
// Sets its first two axes (-32768..32767), its device buttons (bit n =
// button n) and, on a plain one, its hat (bits 1 up, 2 right, 4 down,
// 8 left).
bool SetVirtualJoystick(int id, int x, int y, uint32_t buttons, int hat);
bool DetachVirtualJoystick(int id);

// Rescales a signed axis value (-32768..32767) to 0..65535.
constexpr uint32_t AxisToUnsigned(int value) { return static_cast<uint32_t>(value + 32768); }

}  // namespace platform
