/*
 * Reads a database entry's generic block and drops the m_nExtra value that a version 151 or 152
 * file may have stored.
 */
#include "records/database_entry.h"

int cDbEntry::Load(std::FILE* file) {
  if (!cRecord::Load(file)) return 0;
  if (g_nFileVersion < 153) m_nExtra = 0;
  return 1;
}
