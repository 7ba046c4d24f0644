#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "make_demo/demo.h"

// make_demo <folder>: writes the demo game into folder (made when missing).
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_demo <game folder>\n");
    return 2;
  }
  std::error_code error;
  std::filesystem::create_directories(argv[1], error);
  if (error || chdir(argv[1]) != 0) {
    std::fprintf(stderr, "make_demo: cannot use the folder %s\n", argv[1]);
    return 1;
  }
  return demo::WriteGame() ? 0 : 1;
}
