#pragma once
#include <string>
#include <vector>

#include "records/record.h"

// One entry of a menu: its label and whether the menu offers it. Menus show
// the enabled entries of their list in list order. In a file an entry is
// the generic block alone, the same at every version: one int32 field
// (m_bEnabled) and one string (m_Label).
class cCmd : public cRecord {
 public:
  RECORD_COPY_OPERATIONS(cCmd)

  // A new entry: cleared, then enabled, with an empty label.
  cCmd();

  void SetupFields(int version) override;

  // The number of enabled entries of a menu.
  static int GetCmdCount(const std::vector<cCmd>& cmds);
  // The list index of the n-th enabled entry, counted from 0; when there is
  // none, a debug box says so and the result is 0.
  static int GetCmdNum(int n, const std::vector<cCmd>& cmds);

  int32_t m_bEnabled = 0;
  std::string m_Label;
};
