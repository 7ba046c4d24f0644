#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

#include "foundation/containers.h"
#include "platform/window.h"
#include "records/record.h"
#include "records/settings_elements.h"

// The start-up settings of System.ini, the renderer choice of the start-up
// dialog (user_data\Boot.dat) and the window placement (user_data\Window.dat).

// The options of System.ini. The key names and defaults come from the
// project's key records: the position of a record in that list is the
// option it sets (0-7 the first eight members, 8 the stage path, 9 and 10
// the two members after the eight).
constexpr int kIniKeyFreeStage = 8;
constexpr int kIniKeyCount = 11;

struct cSettings {
  int32_t m_nDirect3D = 0;    // 0 page renderer, 1 scene renderer, 2+ ask at start
  int32_t m_nWindowMode = 0;  // 0 full screen, 1 window, 2 resizable window
  int32_t m_nBpp = 0;         // 0 automatic
  int32_t m_nVSync = 0;       // 0 off, 1 on, 2 automatic
  int32_t m_nD3DFontCache = 0;
  int32_t m_nDDFontCache = 0;
  int32_t m_nDDVideoStretch = 0;
  int32_t m_nShowFps = 0;
  int32_t m_bEnglish = 0;
  int32_t m_nMidiDirectMusic = 0;
  char m_szFreeStage[260] = {};
  // Each option's value as System.ini wrote it, so that a value the game
  // cannot use is named as the person wrote it; "" for a default.
  std::string m_strWritten[kIniKeyCount];
};
// At most this many lines of System.ini are read.
constexpr int kIniMaxLines = 10000;
// Bytes kept of one key or one value; the rest of a longer one is skipped.
constexpr int kIniBufferSize = 2048;

extern cSettings g_Settings;

// Options 0-7, 9 and 10 take the records' numbers, the stage path record
// 8's text. Records missing from a short list leave their option as it is.
void SetSystemIniDefaults(cSettings* settings, const cVector<cSystemIniKey>& keys);
// Reads System.ini over the settings: 1 when the file was read to its end
// marker (a line "Exit" ended by a line feed, or a byte 0) or to its
// 10000th line; 0 when it cannot be opened or ends without a marker
// (values read before that stay in the settings); then why, when asked for,
// says which of the two in the person's words.
int ReadSystemIni(const char* path, cSettings* settings, const cVector<cSystemIniKey>& keys,
                  std::string* why = nullptr);

// The renderer choice and the do-not-ask tick of the start-up dialog.
class cBootData : public cRecord {
 public:
  RECORD_COPY_OPERATIONS(cBootData)
  cBootData() {
    Clear();
    m_nChoice = 1;
  }
  void SetupFields(int version) override;

  int32_t m_nChoice = 1;  // 1 scene renderer, 0 page renderer
  int32_t m_bNoAsk = 0;
};
extern cBootData g_BootData;

// The window's place and client size when it was last closed.
class cWindowData : public cRecord {
 public:
  RECORD_COPY_OPERATIONS(cWindowData)
  cWindowData() { Clear(); }
  void SetupFields(int version) override;
  // The five values as stored; the place is brought onto the screen when
  // the window is placed (FitWindowOnScreen), which knows the window's size
  // with its frame and the screen the game has then.
  void Set(int x, int y, int width, int height, int maximized);

  int32_t m_nX = 0;
  int32_t m_nY = 0;
  int32_t m_nWidth = 0;
  int32_t m_nHeight = 0;
  int32_t m_bMaximized = 0;
};
extern cWindowData g_WindowData;

// Where a window whose outer rectangle (frame and caption included) is
// width x height stands when it is asked to stand at x, y: moved the least
// that puts the whole window on the usable area; one wider (taller) than the
// area stands at its left (top) edge, its caption on the screen.
void FitWindowOnScreen(const platform::Rect& area, int width, int height, int& x, int& y);
