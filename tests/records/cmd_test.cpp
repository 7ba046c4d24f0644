/*
 * Checks the byte form of a menu entry and how enabled entries are numbered. The static helpers of
 * cCmd work on a whole list and skip the disabled entries.
 */
#include <gtest/gtest.h>

#include <vector>

#include "foundation/log.h"
#include "foundation/msgbox.h"
#include "foundation/sjis_literal.h"
#include "record_bytes.h"
#include "records/cmd.h"

namespace {

using MenuCommand = RecordTest;

TEST_F(MenuCommand, SavesAsOneFieldAndOneString) {
  cCmd cmd;
  cmd.m_bEnabled = 1;
  cmd.m_Label = "ab";
  EXPECT_EQ(Hex(Saved(cmd)), "71 03 00 00 01 00 00 00 01 00 00 00 01 00 00 00 03 00 00 00 61 62 00");
  cCmd fresh;  // a new entry is enabled with an empty label
  EXPECT_EQ(Hex(Saved(fresh)), "71 03 00 00 01 00 00 00 01 00 00 00 01 00 00 00 01 00 00 00");

  cCmd back;
  back.m_bEnabled = 0;
  ASSERT_EQ(LoadBytes(back, Bytes().i32(12).i32(1).i32(1).i32(1).str("メニュー"_sj).s), 1);
  EXPECT_EQ(back.m_bEnabled, 1);
  EXPECT_EQ(back.m_Label, "メニュー"_sj);
}

TEST_F(MenuCommand, EnabledEntriesAreCountedAndNumberedInListOrder) {
  std::vector<cCmd> menu(3);
  menu[1].m_bEnabled = 0;
  EXPECT_EQ(cCmd::GetCmdCount(menu), 2);
  EXPECT_EQ(cCmd::GetCmdNum(0, menu), 0);
  // Entry 1 is disabled, so the second enabled entry is at list index 2.
  EXPECT_EQ(cCmd::GetCmdNum(1, menu), 2);

  // Empties the list of shown boxes, so the two counted below come from the two bad calls.
  platform::TakeShownBoxes();
  SetDebugLog(1, "RE_Veri.txt");
  // Only two entries are enabled, so number 2 is one too far. The result 0 is also a valid index;
  // only the message tells them apart.
  EXPECT_EQ(cCmd::GetCmdNum(2, menu), 0);
  EXPECT_EQ(cCmd::GetCmdNum(-1, menu), 0);
  SetDebugLog(0, "RE_Veri.txt");
  auto shown = platform::TakeShownBoxes();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].text, "cCmd::GetCmdNum 番号が不正です！"_sj);
}

}  // namespace
