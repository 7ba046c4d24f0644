/*
 * Command-line entry: checks the single folder argument, makes that folder the current one and has
 * WriteGame fill it. Exit codes are 0 for success, 1 for a failure and 2 for wrong usage.
 */
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>

#include "make_demo/demo.h"

namespace {

const char kUsage[] =
    "usage: make_demo <game folder>\n"
    "Writes the demo game into the folder (made when missing).\n"
    "  --help    this text\n";

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  // A folder whose name begins with '-' is given as ./-name.
  if (argc == 2 && argv[1][0] == '-') {
    std::fprintf(stderr, "make_demo: unknown option %s\n%s", argv[1], kUsage);
    return 2;
  }
  if (argc != 2) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  std::error_code error;
  std::filesystem::create_directories(argv[1], error);
  // WriteGame uses relative paths and removes old trees by them, so it must not run unless this
  // change of folder succeeded.
  if (error || chdir(argv[1]) != 0) {
    std::fprintf(stderr, "make_demo: cannot use the folder %s\n", argv[1]);
    return 1;
  }
  return demo::WriteGame() ? 0 : 1;
}
