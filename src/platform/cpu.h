#pragma once

// What the processor can run, for the drawing loops that have a wider form.
namespace platform {

// Whether the processor runs AVX2 instructions (the wide row loops).
bool CpuHasAvx2();

}  // namespace platform
