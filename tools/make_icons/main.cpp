#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/image.h"
#include "platform/program.h"
#include "platform/program_icon.h"

// make_icons <folder>: writes the program's icon into folder as the PNG
// files of an icon theme, <folder>/<N>x<N>/apps/<program>.png, every size
// made from the icon the window shows.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_icons <folder>\n");
    return 2;
  }
  for (int size : {16, 32, 64, 128, 256}) {
    const std::string folder = std::string(argv[1]) + "/" + std::to_string(size) + "x" + std::to_string(size) + "/apps";
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    const std::string file = folder + "/" + platform::kProgramName + ".png";
    const auto pixels = platform::ProgramIconAt(size);
    if (error || !platform::SavePngWithAlpha(file, pixels.data(), size, size)) {
      std::fprintf(stderr, "make_icons: cannot write %s\n", file.c_str());
      return 1;
    }
  }
  return 0;
}
