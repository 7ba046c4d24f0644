/*
 * Wraps the dynamic loader and works out a library folder, whose override is read and written
 * under one lock.
 */
#include "platform/audio_library.h"

#include <dlfcn.h>
#include <unistd.h>

#include <mutex>

#include "platform/audio_library_testing.h"

namespace platform {
namespace {
std::mutex g_lock;
std::string g_folder;
}  // namespace

std::string ProgramFolder() {
  char buf[4096];
  // readlink adds no terminator, so the string is built from the returned length.
  const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return "./";
  std::string path(buf, static_cast<size_t>(n));
  const size_t slash = path.rfind('/');
  // Keeps the slash: "/opt/game/player" gives "/opt/game/".
  return slash == std::string::npos ? "./" : path.substr(0, slash + 1);
}

std::string LibraryFolder() {
  std::lock_guard lk(g_lock);
  if (g_folder.empty()) return ProgramFolder();
  return g_folder.back() == '/' ? g_folder : g_folder + "/";
}

// RTLD_NOW makes unresolved functions fail here, not at their first call; RTLD_LOCAL keeps the
// library's symbols from resolving those of libraries loaded later.
LibraryHandle OpenLibrary(const std::string& nativePath) { return dlopen(nativePath.c_str(), RTLD_NOW | RTLD_LOCAL); }

void* LibrarySymbol(LibraryHandle library, const char* name) { return library ? dlsym(library, name) : nullptr; }

bool CloseLibrary(LibraryHandle library) { return library && dlclose(library) == 0; }

namespace testing {

void SetLibraryFolder(const std::string& nativeFolder) {
  std::lock_guard lk(g_lock);
  g_folder = nativeFolder;
}

}  // namespace testing

}  // namespace platform
