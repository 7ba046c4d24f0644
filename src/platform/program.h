#pragma once

// The program's own name and version. The name is the binary's, the window
// class's, the desktop entry's and the package's.
namespace platform {

inline constexpr const char kProgramName[] = "tobimaru";
const char* ProgramVersion();

}  // namespace platform
