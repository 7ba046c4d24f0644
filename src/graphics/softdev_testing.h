#pragma once

// For tests of the software devices (softdev.h).
namespace softdev::testing {

// The devices' row loops work 32 bytes at a time where the processor has
// AVX2 and 16 bytes at a time elsewhere, with the same pixels. Tests pick
// the 16-byte loops to run them on a machine that has both; asking for the
// wide ones gives them only where the processor has them.
void SetWideRows(bool wide);

}  // namespace softdev::testing
