/*
 * Draws one page of the story slot list: a panel, dividing lines, and a number and save time per
 * row.
 */
#include "frontend/slot_list.h"

#include <cstdio>

#include "app/slots.h"

std::string FormatSaveTime(const cSaveSlotInfo& slot) {
  // Split so that no "?" "?/" is read as a trigraph.
  if (slot.m_bUnreadable)
    return "????"
           "/??"
           "/?? ??:??\n";
  const platform::LocalTime& t = slot.m_SaveTime;
  char text[64];
  std::snprintf(text, sizeof text, "%04d/%02d/%02d %02d:%02d\n", t.year, t.month, t.day, t.hour, t.minute);
  return text;
}

void DrawSaveSlots(DDSURFACEDATA* surface, int x, int y, cVector<cSaveSlotInfo>& slots, int top, int rows) {
  Font& font = g_Fonts[1];
  font.DrawPanel(surface, x, y, 320, 16 * rows);
  // Lines lie on the last pixel of each row but the bottom one: three rows give y + 15 and y + 31.
  for (int i = 0; i + 1 < rows; ++i) DDFillRect(surface, x, y + 16 * i + 15, 320, 1, 240);
  const int count = static_cast<int>(slots.size());
  for (int i = 0; i < rows && top + i < count; ++i) {
    const cSaveSlotInfo& slot = slots[top + i];
    // Slots count from 0 but are shown from 1, so top 4 begins with "5".
    font.DrawF(surface, x + 16, y + 16 * i, "%d", top + i + 1);
    if (slot.m_bUsed) font.Draw(surface, x + 64, y + 16 * i, FormatSaveTime(slot).c_str());
  }
}
