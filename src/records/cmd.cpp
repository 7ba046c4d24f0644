/*
 * Maps between the rows a menu shows and the entries of its list, skipping disabled ones.
 */
#include "records/cmd.h"

#include "foundation/msgbox.h"
#include "foundation/sjis_literal.h"

cCmd::cCmd() {
  Clear();
  m_bEnabled = 1;
}

void cCmd::SetupFields(int) {
  ClearDescs();
  AddField4(&m_bEnabled, 1);
  AddStrings(&m_Label, 1);
}

int cCmd::GetCmdCount(const std::vector<cCmd>& cmds) {
  int count = 0;
  for (const cCmd& cmd : cmds)
    if (cmd.m_bEnabled) ++count;
  return count;
}

// For enabled flags 1, 0, 1, n = 1 gives index 2; n = 2 or a negative n matches nothing and ends
// in the debug box.
int cCmd::GetCmdNum(int n, const std::vector<cCmd>& cmds) {
  int enabled = 0;
  for (size_t i = 0; i < cmds.size(); ++i) {
    if (!cmds[i].m_bEnabled) continue;
    if (enabled == n) return static_cast<int>(i);
    ++enabled;
  }
  DebugBoxF("cCmd::GetCmdNum 番号が不正です！"_sj);
  return 0;
}
