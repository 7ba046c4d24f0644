#pragma once
#include <cstdint>
#include <string>

#include "foundation/containers.h"

// The parameters that the arrange command can change, per flow-command
// kind, with the bounds a changed value is held to. Kinds that cannot be
// arranged have empty lists.

struct ArrangeParam {
  // Assigns all three; a null name gives the empty name.
  void Set(const char* name, int32_t minimum, int32_t maximum);
  std::string name;
  int32_t minimum = 0;
  int32_t maximum = 0;
};

using ArrangeParamList = cVector<ArrangeParam>;

// Indexed by FlowCmdKind (40 lists once built). Empty until
// BuildArrangeParams runs.
extern cVector<ArrangeParamList> g_ArrangeParams;

// Fills g_ArrangeParams with exactly 40 lists. Called once at start-up,
// before the data folder is read; calling it again rebuilds the same table.
void BuildArrangeParams();
