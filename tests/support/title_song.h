#pragma once
// A copy of the demo game whose title plays one of the demo's MIDI songs in
// place of its Ogg song: the title's entry of the song list is rewritten.
// For the test programs and benchmarks that link the records library.
#include <cstdio>
#include <string>

#include "records/database.h"
#include "records/record_list.h"

namespace title_song {

constexpr const char* kMidiSong = "bgm\\field.mid";

// The song list of the game in dir (its default project data); false when
// it cannot be read or written again.
inline bool GiveTitleMidiSong(const std::string& dir) {
  const std::string path = dir + "/default/database/Bgm.dat";
  cVector<cBgmDef> songs;
  if (!LoadDatabaseFile(songs, path.c_str()) || songs.size() < 2) return false;
  songs[1].m_strFile = kMidiSong;  // the title's song
  std::FILE* file = OpenSaveFile(path.c_str());
  if (!file) return false;
  SaveRecordList(songs, file);
  return CloseFile(file) != 0;
}

}  // namespace title_song
