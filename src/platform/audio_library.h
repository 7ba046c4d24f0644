#pragma once
#include <string>

// Outside audio libraries loaded at run time from the program's folder.
namespace platform {

using LibraryHandle = void*;

// The folder of the running program file, with a trailing '/'.
std::string ProgramFolder();
// Where libraries "beside the program" are looked for: the program's folder
// unless a test names another one (audio_library_testing.h).
std::string LibraryFolder();

LibraryHandle OpenLibrary(const std::string& nativePath);      // null when it cannot be loaded
void* LibrarySymbol(LibraryHandle library, const char* name);  // null when missing
bool CloseLibrary(LibraryHandle library);

}  // namespace platform
