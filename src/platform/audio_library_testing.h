#pragma once
#include <string>

// For tests of the outside audio libraries (audio_library.h).
namespace platform::testing {

// Libraries "beside the program" are looked for in nativeFolder instead of
// the program's folder; empty restores the program's folder.
void SetLibraryFolder(const std::string& nativeFolder);

}  // namespace platform::testing
