#pragma once
#include <cstdint>
#include <functional>

#include "app/scene.h"

// The option scene: the project's option entries with the palette level,
// music on or off, the sound-effect volume, the ranking registration mode
// and the fixed ranking name of g_OptionData. Palette and volume apply at
// once, music when the scene closes; the options are written when it
// closes.

enum OPTIONID : int32_t {
  OPTION_PALETTE = 0,
  OPTION_BGM = 1,
  OPTION_VOLUME = 2,
  OPTION_RANKINGMODE = 3,
  OPTION_NAME = 4,
};
constexpr int kOptionCmdMax = 6;

// One edit step: up (+1) then down (-1), both when both bits are set; a
// value past an end wraps to the other end.
int StepOptionValue(int value, int dirBits, int min, int max);
// The range of an editable option id; false for ids that are not edited
// in place (the name, back to the title).
bool OptionRange(int id, int* min, int* max);

// Gives every sound of the sound table the attenuation of volume 0-10.
void ApplySeVolume(int volume);
// Where ApplySeVolume sends each attenuation (hundredths of a decibel);
// tests replace it. By default every entry of the sound table takes it.
extern std::function<void(int attenuation)> g_SetSeAttenuation;

class cOptionScene : public cScene {
 public:
  cOptionScene();
  ~cOptionScene() override;

  void Init() override;
  void FadeIn() override;
  void FadeOut() override;

  // Starts or releases the music system to match the music option.
  static void SyncTitleBgm();

  // The editing step's input on the option being edited: the value steps
  // and is applied; decide keeps it, cancel restores and re-applies the
  // saved value. 1 while still editing, 0 when editing ended.
  int EditValue(int dirBits, int buttons);
  // Starts editing option id (0-3).
  void BeginEdit(int id);

  int32_t m_nCmdCount = 1;
  int32_t m_CmdIds[kOptionCmdMax] = {};
  int32_t m_nItem = 0;
  int32_t m_nSavedValue = 0;
  int32_t* m_pValue = nullptr;
  int32_t m_nMin = 0, m_nMax = 0;

 private:
  static void PhaseSelect(cScene* s) { static_cast<cOptionScene*>(s)->Select(); }
  void Select();
  void DrawScreen();
  void Present();
  void ApplyValue();
};
