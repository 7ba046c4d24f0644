#pragma once
#include <cstdint>
#include <string>
#include <vector>

class cRecord;
class cDatabase;

// The demo game, written from code: project data, pictures, sounds and
// songs of a small complete game.
namespace demo {

// Writes the whole game folder into the current folder: System.ini,
// default\ (project data), bmp\, wave\ and bgm\, and the empty folders the
// player expects. The generated trees are removed first (data\, the copy
// the player makes of default\, with them); user_data\ and the player's log
// are kept. 1 on success, 0 after a message on stderr.
int WriteGame();

// Game paths (relative to the game folder) of every file WriteGame writes.
const std::vector<std::string>& WrittenFiles();

// ---- pieces, in the order WriteGame runs them -----------------------------
int WriteBitmaps();
int WriteSounds();
int WriteSongs();
int WriteProjectData();

// The 256 colours every picture of the game uses (0x00RRGGBB).
const uint32_t* GamePalette();

// Little-endian values appended to a file image.
void Put32(std::string& bytes, uint32_t value);
void Put16(std::string& bytes, uint16_t value);

// Writes bytes to a game path through the atomic writer and records it.
int WriteGameFile(const std::string& gamePath, const std::string& bytes);
// Saves a record file through the record framework and records it.
int SaveRecordFile(cRecord& record, const std::string& gamePath);
// Records a file written by other means.
void NoteWritten(const std::string& gamePath);

// The ten database files of a database under folder ("default" or
// "data"), each the record frame's version, the entry count and the
// entries. 1 when all are written.
int SaveDatabaseFiles(cDatabase& database, const std::string& folder);

// Fills a database with the demo game's ten lists (WriteProjectData builds
// it into g_Database, which the other project files are checked against
// while they save).
void BuildDatabase(cDatabase& database);

// Stage files of the game, relative to the project folder ("stg4\...").
const std::vector<std::string>& StageFiles();

}  // namespace demo
