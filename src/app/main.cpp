// The player's entry. At this stage of the build it starts the report log,
// writes the version line and the system report, and ends.
#include <cstring>
#include <string>

#include "foundation/log.h"
#include "foundation/text.h"
#include "platform/backend.h"

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--headless") == 0) platform::SetHeadless(true);
  }
  SetDebugLog(0, "RE_Veri.txt");
  std::string report = "Report_Game.txt";
  ToAbsolutePath(report);
  if (!InitLog(report)) return 1;
  Log("App : ver %s", "881");
  WriteSystemReport();
  return 0;
}
