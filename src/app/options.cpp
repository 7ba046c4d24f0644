/*
 * Turns the command line into PlayerOptions and decides whether the start goes on. Parsing stores
 * options as they are met and collects plain arguments, which are sorted into game folder and
 * stage file at the end, when their number is known. ReadCommandLine then answers help, version
 * and a bad folder in that order, and returns an exit status or kGoOn. Requested text goes to
 * standard output, complaints to standard error.
 */
#include "app/options.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "app/app.h"
#include "app/paths.h"
#include "app/start_end.h"
#include "platform/files.h"
#include "platform/program.h"
#include "records/record.h"

namespace {

bool IsNativeFolder(const std::string& path) {
  // The overload with an error code does not throw for a path that cannot be examined; such a path
  // counts as no folder.
  std::error_code error;
  return std::filesystem::is_directory(path, error);
}

// A plain argument that reads as a stage or replay file's name.
bool LooksLikeStageName(const std::string& arg) {
  std::string lower = arg;
  // The bytes may be UTF-8 or Shift-JIS, and std::tolower is undefined for a negative char, hence
  // the cast to unsigned char first.
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower.find(".stg4") != std::string::npos || lower.find(".rpl4") != std::string::npos;
}

}  // namespace

bool ReadCount(const char* text, int& out) {
  char* end = nullptr;
  const long v = std::strtol(text, &end, 10);
  // *end catches trailing text, as in "12x". A number too large for long comes back as the largest
  // long, which is above the limit and refused too; the limit itself fits an int. out keeps its
  // old value on failure.
  if (!text[0] || *end || v < 0 || v > 1000000000) return false;
  out = static_cast<int>(v);
  return true;
}

std::string PlayerUsage(const std::string& gameFolder) {
  std::string text = std::string("usage: ") + platform::kProgramName + " [GAME_FOLDER] [STAGE_FILE] [options]\n" +
                     "Plays the game made with the kit that is in GAME_FOLDER.\n"
                     "  GAME_FOLDER        the game's folder (the one that holds data/ or default/,\n"
                     "                     bmp/ and System.ini); without it the current folder\n"
                     "  STAGE_FILE         a stage file to play at once, in the game folder\n"
                     "  --version          the program's version and the data version it reads\n"
                     "  --help             this text\n"
                     "\n";
  // The folder is worked out for the game folder given, so the same help text can name different
  // places for different games.
  text += "The player's files (saves, replays, options, " + std::string(kReportLogName) + ") go to\n  " +
          PlayerFilesFolderFor(gameFolder) + "\n\n";
  text +=
      "Options for tests and the kit's editor:\n"
      "  --test-play        started by the editor for a test play\n"
      "  --headless         no window and no sound card (also PLAYER_HEADLESS=1)\n"
      "  --frames N         close the window after N frames\n"
      "  --fixed-clock      a clock that moves only with the frames\n"
      "  --input FILE       scripted keys: lines \"<frame> [key ...]\"\n"
      "  --answers FILE     scripted answers, one a line: a box's (yes, no, ok,\n"
      "                     cancel, its number, or \"signal N\": the box gets\n"
      "                     signal N) or a dialog's (\"button ID\", then\n"
      "                     \"ITEM=TEXT\" for the texts of its items)\n"
      "  --shots DIR        write presented frames as PNG into DIR\n"
      "  --shot-every K     only every K-th frame\n"
      "  --world-hash FILE  write the world hash of every shown frame into FILE\n"
      "  --play-facts FILE  write the hero's place, life and fight of every shown\n"
      "                     frame of play into FILE\n"
      "\n"
      "Keys: arrow keys move and choose; Z X C V A S D F are the buttons; Space\n"
      "pauses; F1 F2 save a replay; F3 enters the ranking; Escape closes;\n"
      "Ctrl+1 ... Ctrl+5 zoom; F10 or a right click opens the zoom menu.\n"
      "\n"
      "Exit status:\n"
      "  0  played and closed, or the choice of the game cancelled\n"
      "  1  the start failed (a line on standard error says why), among them\n"
      "     making data/ answered no and a signal at a box of the start\n"
      "  2  the command line cannot be used\n";
  return text;
}

bool ParsePlayerOptions(int argc, const char* const* argv, PlayerOptions& out, std::string& error) {
  // Values from an earlier call are dropped. On a false return out may be partly filled and must
  // not be used.
  out = PlayerOptions{};
  std::vector<std::string> plain;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // Takes the next argument whatever it looks like and moves the loop's own index past it, so it
    // is not read again: "--input --headless" names a file "--headless" and leaves the window on.
    auto value = [&](std::string& into) {
      if (i + 1 >= argc) {
        error = arg + " needs a value";
        return false;
      }
      into = argv[++i];
      return true;
    };
    std::string v;
    if (arg == "--help" || arg == "-h") {
      out.help = true;
    } else if (arg == "--version") {
      out.version = true;
    } else if (arg == "--test-play") {
      out.testPlay = true;
    } else if (arg == "--headless") {
      out.headless = true;
    } else if (arg == "--fixed-clock") {
      out.fixedClock = true;
    } else if (arg == "--frames" || arg == "--shot-every") {
      if (!value(v)) return false;
      int n = 0;
      // 0 is a valid count for --frames but not for --shot-every, where "every 0th frame" has no
      // meaning.
      if (!ReadCount(v.c_str(), n) || (arg == "--shot-every" && n == 0)) {
        error = arg + ": not a count: " + v;
        return false;
      }
      (arg == "--frames" ? out.frames : out.shotEvery) = n;
    } else if (arg == "--input") {
      if (!value(out.inputFile)) return false;
    } else if (arg == "--answers") {
      if (!value(out.answersFile)) return false;
    } else if (arg == "--shots") {
      if (!value(out.shotsDir)) return false;
    } else if (arg == "--world-hash") {
      if (!value(out.worldHashFile)) return false;
    } else if (arg == "--play-facts") {
      if (!value(out.playFactsFile)) return false;
    } else if (arg.size() > 1 && arg[0] == '-' && arg[1] == '-') {
      error = "unknown option " + arg;
      return false;
    } else {
      plain.push_back(arg);
    }
  }
  if (plain.size() > 2) {
    error = "a second stage file: " + plain[2];
    return false;
  }
  std::error_code exists;
  // Two plain arguments are folder and stage file in that order. A single one is the folder when
  // it is a directory, or when nothing of that name exists and it does not look like a stage: a
  // mistyped "mygaem" is then reported as a missing folder, while "level1.stg4" is taken as a
  // stage file. An existing ordinary file is a stage file too.
  const bool folderFirst =
      plain.size() == 2 ||
      (plain.size() == 1 &&
       (IsNativeFolder(plain[0]) || (!std::filesystem::exists(plain[0], exists) && !LooksLikeStageName(plain[0]))));
  if (folderFirst) out.gameFolder = plain[0];
  // The command line speaks UTF-8 (or raw Shift-JIS); the game's paths are
  // Shift-JIS.
  if (plain.size() > (folderFirst ? 1u : 0u)) out.stageFile = platform::NativeToGamePath(plain.back());
  return true;
}

int ReadCommandLine(int argc, const char* const* argv, PlayerOptions& options) {
  std::string error;
  const char* const name = platform::kProgramName;
  // Parsing comes before help and version, so "--help --bogus" ends with status 2 and the error
  // line.
  if (!ParsePlayerOptions(argc, argv, options, error)) {
    // One line that stays in sight; the options are a command away.
    std::fprintf(stderr, "%s: %s (see %s --help)\n", name, error.c_str(), name);
    return 2;
  }
  // Answered before the folder is checked, so help and version work even with a folder that does
  // not exist.
  if (options.help) {
    std::fputs(PlayerUsage(options.gameFolder).c_str(), stdout);
    return 0;
  }
  if (options.version) {
    std::printf("%s %s\ndata version %d\n", name, platform::ProgramVersion(), static_cast<int>(kDataVersion));
    return 0;
  }
  // An empty name means the current folder and is not tested. The text distinguishes an existing
  // file from a missing name; both end with status 1, a failed start, and not 2.
  if (!options.gameFolder.empty() && !IsNativeFolder(options.gameFolder)) {
    std::error_code exists;
    std::fprintf(stderr, "%s: %s: %s\n", name,
                 std::filesystem::exists(options.gameFolder, exists) ? "not a folder" : "no such folder",
                 options.gameFolder.c_str());
    return 1;
  }
  return kGoOn;
}
