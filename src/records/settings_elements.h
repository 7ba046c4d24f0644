#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "foundation/containers.h"
#include "records/record.h"

// The element records of the project settings, the list routines with which
// the settings read, write and migrate their lists, and the label tables of
// the settings' choices.

// One item of the play scene's status bar. In a file: fields m_bShow,
// m_bIcon, m_nDigits, then m_bNumber (from version 204), then m_nThreshold
// and m_bPercent (from 587); one string, m_Label. A new item has every
// number 0 and an empty label.
class cStatusItem : public cRecord {
 public:
  RECORD_COPY_OPERATIONS(cStatusItem)
  cStatusItem() { Clear(); }

  void SetupFields(int version) override;
  // The generic load; items of files older than 204 always draw their
  // gauge value as a number.
  int Load(std::FILE* file) override;

  int32_t m_bShow = 0;  // 1 = the item is drawn
  int32_t m_bIcon = 0;  // 1 = an icon stands before the value; 0 = the label ("%s%d")
  std::string m_Label;
  int32_t m_bNumber = 0;     // gauge items: 1 = the value is also drawn as a number
  int32_t m_nDigits = 0;     // width of the value in 16-pixel columns
  int32_t m_nThreshold = 0;  // gauge items: the low-value threshold...
  int32_t m_bPercent = 0;    // ...as a percentage of the maximum (1) or a value (0)
};

// The ranking rule of one play mode: whether the mode keeps rankings, and
// one byte per ranking kind (0 score, 1 remaining time, 2 clear time,
// 3 remaining HP, 4 remaining SP), 1 = kept. In a file: the generic block
// (the one field m_bOn), then int32 n and n bytes; a stored n of 0 keeps the
// kinds as they are. A new record is off with five kinds 0.
class cRankingSetting : public cRecord {
 public:
  RECORD_COPY_OPERATIONS(cRankingSetting)
  cRankingSetting() {
    Clear();
    m_Kinds.assign(5, 0);
  }

  void SetupFields(int version) override;
  int Load(std::FILE* file) override;
  void Save(std::FILE* file) override;

  int32_t m_bOn = 0;
  cVector<char> m_Kinds;
};

// One System.ini key and its default. In a file: fields m_nKind, m_nValue;
// strings m_Name, m_Text. A new key is an integer key of value 0 with empty
// texts.
class cSystemIniKey : public cRecord {
 public:
  RECORD_COPY_OPERATIONS(cSystemIniKey)
  cSystemIniKey() { Clear(); }

  void SetupFields(int version) override;

  // An integer key of that name and default; m_Text is left as it is.
  void SetInt(const std::string& name, int value);
  // A text key of that name and default; m_nValue is left as it is.
  void SetString(const std::string& name, const std::string& text);

  int32_t m_nKind = 0;  // 0 integer key, 1 text key
  std::string m_Name;
  int32_t m_nValue = 0;
  std::string m_Text;
};

// ---- Text lists ------------------------------------------------------------
// A text in a text list has the form of a registered string (int32 length
// including the NUL, then the characters and the NUL unless the length is
// 1), but carriage returns stay in it.

// Reads one text. 0 when the length is below 1 or runs past the end.
int LoadText(std::FILE* file, std::string& text);
// Writes one text, cut at its first NUL (in memory too). Texts of any length
// are written whole.
void SaveText(std::FILE* file, std::string& text);

// A text list: int32 count, then each text. Reading empties the list and
// reads count texts into it; a negative count or one that the bytes left
// cannot hold fails.
int LoadStringList(std::vector<std::string>& texts, std::FILE* file);
void WriteStringList(std::vector<std::string>& texts, std::FILE* file);

// Insertion into a list of fixed length n: entries index to n - 2 move one
// place up, from the top down, so the last entry is lost; entry index keeps
// its old value until the caller sets it. Nothing happens when index is
// n - 1 or beyond (or below 0).
template <class T>
void InsertShift(std::vector<T>& list, int index) {
  const int n = static_cast<int>(list.size());
  if (index < 0 || index >= n - 1) return;
  for (int i = n - 1; i > index; --i) list[i] = list[i - 1];
}

// ---- Label tables ----------------------------------------------------------
// Each ends with an empty entry; the index is the stored value.

inline constexpr int kFontFaceCount = 123;
// The font faces that m_nFontFace of the settings chooses from.
extern const std::string g_FontFaceNames[kFontFaceCount];
// Choices that the editor offers and the player never reads: drawing
// priority, image mode, full-screen depth under DirectDraw and under
// Direct3D.
extern const std::string g_DrawPriorityNames[3];
extern const std::string g_ImageModeNames[3];
extern const std::string g_DDDepthNames[4];
extern const std::string g_D3DDepthNames[3];
