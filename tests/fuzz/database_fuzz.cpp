// libFuzzer target for the database readers: the first input byte picks one
// of the ten lists, the rest is that list's file. The load must never crash
// or read past the end; a load that fails must leave the list as it was,
// one that succeeds must save and load again to the same bytes, and the
// run-time forms must build from the loaded lists.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "records/database.h"
#include "records/sequences.h"

#include "fuzz/record_fuzz.h"

namespace {

using record_fuzz::ReadAll;

// A list in its file form, written with a plain stream.
template <class T>
void SaveList(cVector<T>& list, const char* path) {
  std::FILE* f = std::fopen(path, "wb");
  if (!f) std::abort();
  WriteValue(f, g_nDataVersion);
  WriteValue(f, static_cast<int32_t>(list.size()));
  for (T& entry : list) entry.Save(f);
  std::fclose(f);
}

template <class T>
void Check(cVector<T>& target) {
  cVector<T> list = target;
  SaveList(list, "before.dat");
  if (!LoadDatabaseFile(list, "input.dat")) {
    SaveList(list, "after.dat");
    if (ReadAll("before.dat") != ReadAll("after.dat")) std::abort();
    return;
  }
  if (list.empty()) std::abort();
  SaveList(list, "first.dat");
  cVector<T> again(1);
  if (!LoadDatabaseFile(again, "first.dat")) std::abort();
  SaveList(again, "second.dat");
  if (ReadAll("first.dat") != ReadAll("second.dat")) std::abort();
  target = list;
  BuildRunTimeForms();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  record_fuzz::StartWithSeeds("/tmp/database-fuzz-XXXXXX");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!record_fuzz::WriteInput(data, size)) return 0;
  g_Database.ResetToDefaults();
  switch (data[0] % 10) {
    case 0: Check(g_Database.m_AnimeSets); break;
    case 1: Check(g_Database.m_Animes); break;
    case 2: Check(g_Database.m_BmpCharaExcs); break;
    case 3: Check(g_Database.m_SwordTypes); break;
    case 4: Check(g_Database.m_Effects); break;
    case 5: Check(g_Database.m_CharaEffects); break;
    case 6: Check(g_Database.m_ScrEffects); break;
    case 7: Check(g_Database.m_Pictures); break;
    case 8: Check(g_Database.m_Sounds); break;
    case 9: Check(g_Database.m_Bgms); break;
  }
  return 0;
}
