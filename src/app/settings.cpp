/*
 * Fills the start-up settings and keeps the small records of the start-up dialog and the window.
 * SetSystemIniDefaults belongs before ReadSystemIni, which changes only the options whose keys it
 * meets. Both tie a key to its member by the key's position in the list, through IntOption for
 * numbers and SetFreeStage for the path. FitWindowOnScreen works on its arguments alone.
 */
#include "app/settings.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/files.h"
#include "platform/window.h"

cSettings g_Settings;
cBootData g_BootData;
cWindowData g_WindowData;

namespace {

// Null for the stage path's index, which is text, and for any index past the last option; callers
// take null as "no number to set".
int32_t* IntOption(cSettings* s, int index) {
  switch (index) {
    case 0: return &s->m_nDirect3D;
    case 1: return &s->m_nWindowMode;
    case 2: return &s->m_nBpp;
    case 3: return &s->m_nVSync;
    case 4: return &s->m_nD3DFontCache;
    case 5: return &s->m_nDDFontCache;
    case 6: return &s->m_nDDVideoStretch;
    case 7: return &s->m_nShowFps;
    case 9: return &s->m_bEnglish;
    case 10: return &s->m_nMidiDirectMusic;
    default: return nullptr;
  }
}

void SetFreeStage(cSettings* s, const std::string& path) {
  std::strncpy(s->m_szFreeStage, path.c_str(), sizeof(s->m_szFreeStage) - 1);
  // strncpy writes no terminator when the text fills the space.
  s->m_szFreeStage[sizeof(s->m_szFreeStage) - 1] = '\0';
}

// The value of one "key=value" line.
void ApplyValue(cSettings* s, const cVector<cSystemIniKey>& keys, const std::string& key, std::string value) {
  int index = -1;
  for (size_t i = 0; i < keys.size(); ++i) {
    // The first record of a name wins; a key that no record names is ignored.
    if (keys[i].m_Name == key) {
      index = static_cast<int>(i);
      break;
    }
  }
  if (index < 0) return;
  if (index == kIniKeyFreeStage) {
    // A path from a file with CRLF line ends would keep its carriage return
    // and never be found.
    if (!value.empty() && value.back() == '\r') value.pop_back();
    // Only 2 to 259 bytes are taken, which leaves room for the terminator; a longer path is
    // dropped whole, not cut, and the earlier one stays.
    if (value.size() > 1 && value.size() < 260) SetFreeStage(s, value);
    return;
  }
  if (int32_t* option = IntOption(s, index)) {
    *option = std::atoi(value.c_str());
    // Kept beside the number because atoi turns text without digits into 0.
    s->m_strWritten[index] = value;
  }
}

void Append(std::string& buffer, int c) {
  if (buffer.size() < kIniBufferSize - 1) buffer.push_back(static_cast<char>(c));
}

}  // namespace

void SetSystemIniDefaults(cSettings* settings, const cVector<cSystemIniKey>& keys) {
  for (std::string& written : settings->m_strWritten) written.clear();
  for (int i = 0; i < kIniKeyCount && i < static_cast<int>(keys.size()); ++i) {
    if (i == kIniKeyFreeStage) {
      SetFreeStage(settings, keys[i].m_Text);
    } else if (int32_t* option = IntOption(settings, i)) {
      *option = keys[i].m_nValue;
    }
  }
}

int ReadSystemIni(const char* path, cSettings* settings, const cVector<cSystemIniKey>& keys, std::string* why) {
  std::FILE* file = platform::OpenFile(path ? path : "", "rb");
  if (!file) {
    if (why) *why = platform::WhyUnreadable(path ? path : "");
    return 0;
  }
  int result = 0;
  // Counts rounds of reading, not line feeds: in "A=1 Exit" the value ends at the space, and the
  // next round reads "Exit" as a line of its own and ends the file.
  for (int line = 0;; ++line) {
    if (line >= kIniMaxLines) {
      result = 1;
      break;
    }
    std::string key;
    bool done = false;  // the whole file is decided
    bool hasValue = false;
    for (;;) {
      int c = std::fgetc(file);
      if (c == EOF) {
        done = true;  // no end marker
        break;
      }
      if (c == 0) {
        result = 1;
        done = true;
        break;
      }
      if (c == '=') {
        hasValue = true;
        break;
      }
      if (c == '\n') break;
      // Blanks are dropped anywhere in a key, and so is the carriage return, so "Exit" is also
      // found in a file with CRLF line ends.
      if (c == '\r' || c == ' ' || c == '\t') continue;
      Append(key, c);
    }
    if (done) break;
    if (!hasValue) {
      if (key == "Exit") {
        result = 1;
        break;
      }
      continue;
    }
    std::string value;
    int end = 0;
    for (;;) {
      end = std::fgetc(file);
      if (end == EOF || end == 0 || end == ' ' || end == '\t' || end == '/' || end == '\n') break;
      Append(value, end);
    }
    // Such a value is not applied, though the ones before it stay.
    if (end == EOF) break;  // a value that runs into the end: no end marker
    ApplyValue(settings, keys, key, value);
    if (end == 0) {
      result = 1;
      break;
    }
    // After a space, tab or '/' the rest of the line is read as a new line.
  }
  if (!result && why) {
    // A folder opens and reads as an empty file.
    *why = platform::WhyUnreadable(path ? path : "");
    if (why->empty()) *why = "it ends without the line \"Exit\"";
  }
  std::fclose(file);
  return result;
}

void cBootData::SetupFields(int) {
  ClearDescs();
  AddField4(&m_nChoice, 1);
  AddField4(&m_bNoAsk, 1);
}

void cWindowData::SetupFields(int) {
  ClearDescs();
  AddField4(&m_nX, 1);
  AddField4(&m_nY, 1);
  AddField4(&m_nWidth, 1);
  AddField4(&m_nHeight, 1);
  AddField4(&m_bMaximized, 1);
}

void cWindowData::Set(int x, int y, int width, int height, int maximized) {
  m_nX = x;
  m_nY = y;
  m_nWidth = width;
  m_nHeight = height;
  m_bMaximized = maximized;
}

void FitWindowOnScreen(const platform::Rect& area, int width, int height, int& x, int& y) {
  // In 64 bits: a stored place may be any 32-bit number.
  auto fit = [](int64_t at, int64_t size, int64_t from, int64_t to) {
    // The upper bound comes first so that the lower one wins: on an area from 0 to 1920 a width of
    // 800 at 1500 moves to 1120, while a width of 2000 gives -80 and then 0.
    return static_cast<int>(std::max(from, std::min(at, to - size)));
  };
  x = fit(x, width, area.left, area.right);
  y = fit(y, height, area.top, area.bottom);
}
