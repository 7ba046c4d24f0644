#include "platform/program.h"

namespace platform {

// The build gives the version of the project (CMake's project version).
const char* ProgramVersion() { return PLAYER_VERSION; }

}  // namespace platform
