#pragma once
#include <initializer_list>

#include "records/flow.h"
#include "records/flow_vocab.h"

// Commands and flows built in code for the world tests.

// A flow command of kind with its parameters sized by the kind's table (all 0).
inline cFlowItem Cmd(int kind, int useTime = 0, int parallel = 0) {
  cFlowItem c;
  c.m_cKind = static_cast<int8_t>(kind);
  c.m_sUseTime = static_cast<int16_t>(useTime);
  c.m_bParallel = static_cast<int8_t>(parallel);
  c.m_vParam.assign(g_FlowCmdKinds[kind].count, 0);
  return c;
}

// An item command of kind, its parameters sized by the item table.
inline cFlowItem ItemCmd(int kind) {
  cFlowItem c;
  c.m_cList = 1;
  c.m_cKind = static_cast<int8_t>(kind);
  c.m_vParam.assign(g_ItemCmdKinds[kind].count, 0);
  return c;
}

// A flow of a trigger kind with these commands.
inline cFlow MakeFlow(int trigger, std::initializer_list<cFlowItem> items, int id = 0) {
  cFlow f;
  f.m_cTrigger = static_cast<int8_t>(trigger);
  f.m_cID = static_cast<int8_t>(id);
  for (const cFlowItem& i : items) f.m_vItem.push_back(i);
  return f;
}
