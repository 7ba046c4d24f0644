#pragma once

// For tests of what reads the keys (keyboard.h): a key held or let go
// with no key event, no window and no input frame.
namespace platform::testing {

// The key (or mouse button) is held, or let go, at once; a key with two
// physical keys goes down on its first and up on both.
void SetKeyDown(int vk, bool down);

}  // namespace platform::testing
