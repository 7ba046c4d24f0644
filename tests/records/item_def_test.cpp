/*
 * Checks the byte layout, validation and loading of item definitions. The tests fill a cItemDef,
 * turn it into bytes with Saved or SavedAt, and either compare these with expected bytes or feed
 * them to LoadFrom, which answers 1 for a good load and 0 for a failed one. Saved bytes start with
 * a 4-byte version and a 4-byte field count, so a field lies at 8 plus its offset.
 */
#include <gtest/gtest.h>

#include "records/stage/item_def.h"
#include "stage_fixture.h"

namespace {

using ItemDefTest = StageRecordTest;

TEST_F(ItemDefTest, DefaultItemSavesAs65BytesWithThePopUpBeforeThePickupKind) {
  cItemDef item;
  item.m_PickupKind = 2;
  const std::string saved = Saved(item);
  ASSERT_EQ(saved.size(), 4u + 65u);
  Bytes expected;
  expected.i32(881).i32(17);
  // template kind, index, cond mode, once, value A, value B, graphic number,
  // kind, sub, value C, hidden, mark show, mark number, popup, pickup, size,
  // sound.
  expected.i8(0).i16(0).i8(0).i8(0).i16(0).i16(0).i16(0).i8(2).i16(0).i8(6).i8(0).i8(0).i16(0);
  expected.i8(1).i8(2).i8(1).i16(0);
  expected.i32(1).i32(1).i16(0).i16(0).i32(13);
  for (int i = 0; i < 13; ++i) expected.i8(0);
  expected.i32(0).i32(0);
  EXPECT_EQ(Hex(saved), Hex(expected.s));
  // The thirteen fields before the pop-up take 19 bytes, so it lies at offset 19 and the pickup
  // kind at 20.
  EXPECT_EQ(Hex(saved.substr(8 + 19, 2)), "01 02");
}

TEST_F(ItemDefTest, SizeAndSoundAreValidatedOnSave) {
  cItemDef item;
  item.m_Size = 0;
  // The list size is one past the last valid index, so saving resets the sound to 0 in the item
  // itself.
  item.m_Sound = static_cast<int16_t>(g_Database.m_Sounds.size());
  const std::string saved = Saved(item);
  EXPECT_EQ(saved[8 + 21], 1);
  EXPECT_EQ(item.m_Sound, 0);
  item.m_Sound = static_cast<int16_t>(g_Database.m_Sounds.size() - 1);
  item.Validate();
  EXPECT_EQ(item.m_Sound, static_cast<int16_t>(g_Database.m_Sounds.size() - 1));
}

TEST_F(ItemDefTest, ShotGraphic119OfVersion218Stays119) {
  cItemDef old;
  old.m_GraphicKind = 3;
  old.m_GraphicNumber = 119;
  cItemDef item;
  ASSERT_EQ(LoadFrom(item, SavedAt(old, 218)), 1);
  EXPECT_EQ(item.m_GraphicNumber, 119);
  old.m_GraphicNumber = 7;
  ASSERT_EQ(LoadFrom(item, SavedAt(old, 218)), 1);
  // Graphic 7 moves up by one on loading, while 119 above is exempt.
  EXPECT_EQ(item.m_GraphicNumber, 8);
}

TEST_F(ItemDefTest, CommandsSurviveATemplateKindOutsideTheThreePalettes) {
  cItemDef item;
  item.m_TemplateKind = 5;
  item.m_TemplateIndex = 1;
  item.m_InheritFlags.Fill(1);
  item.m_Commands.resize(1);
  item.m_Commands[0].m_cList = 1;
  item.m_Commands[0].m_spMove.Create();
  const std::string file = Saved(item);
  cItemDef loaded;
  ASSERT_EQ(LoadFrom(loaded, file), 1);
  ASSERT_EQ(loaded.m_Commands.size(), 1u);
  EXPECT_TRUE(static_cast<bool>(loaded.m_Commands[0].m_spMove));
}

TEST_F(ItemDefTest, EveryTruncationFails) {
  cItemDef item;
  item.m_Commands.resize(1);
  item.m_Commands[0].m_cList = 1;
  const std::string file = Saved(item);
  // Starting at 4 keeps the version whole, so the cuts fall in the record itself.
  for (size_t n = 4; n < file.size(); ++n) {
    cItemDef target;
    // The saved value differs from 9, so a partly applied load would show.
    target.m_ItemValueB = 9;
    EXPECT_EQ(LoadFrom(target, file.substr(0, n)), 0) << n;
    EXPECT_EQ(target.m_ItemValueB, 9) << n;
  }
}

}  // namespace
