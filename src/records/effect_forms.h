#pragma once
#include <array>
#include <cstdint>

#include "records/param_descriptor.h"

class cCharaEffectDef;
class cScrEffectDef;

// The kinds of chara and screen effects with their parameters, and the run
// forms prepared from the effect definitions of the database.

// One effect kind: its label and its five parameters, in the order of a
// definition's m_Params (time in tenths of a second, start, end, then the
// kind's fourth and fifth values).
struct EffectKindInfo {
  const char* label = "";
  ParamDescriptor params[5] = {};
};

// Kinds 0-16 of chara effects and 0-13 of screen effects; kind 0 (no
// effect) has an empty label and five unused parameters.
extern const std::array<EffectKindInfo, 17> CharaEffectKinds;
extern const std::array<EffectKindInfo, 14> ScreenEffectKinds;
// The speed note of each kind ("Direct3D有効時：..." and, after a line
// break, "Direct3D無効時：..."); kind 0 has an empty note.
extern const std::array<const char*, 17> CharaEffectSpeedNotes;
extern const std::array<const char*, 14> ScreenEffectSpeedNotes;

// The run state of a chara effect as it starts: prepared once per
// definition and direction, and copied into a chara's effect state when the
// effect starts. The value runs from nStart to nEnd by dStep per frame; a
// form whose start equals its end runs in counter mode instead: dCounter
// grows by dStep (1/6 per frame, so it counts tenths of a second) until it
// exceeds nDuration.
struct CharaEffectForm {
  int16_t nNumber = 0;               // index of the definition
  cCharaEffectDef* lpDef = nullptr;  // the definition the form was prepared from
  int32_t nRunMode = 0;              // 0 forward, 1 reversed, 2 forward then back (set when started)
  int32_t bRepeat = 0;
  int32_t bReversed = 0;
  int32_t nRestart = 0;  // cleared at each (re)start
  int32_t nStart = 0;
  int32_t nEnd = 0;
  double dValue = 0;
  double dStep = 0;
  double dCounter = 0;
  int32_t nDuration = 0;  // tenths of a second (parameter 1)
  int32_t nPhase = 0;     // wave phase (kinds 4 and 5)
  int32_t bBlink = 0;
};

// The same for the screen effect. Counter mode is flagged by bCounterMode;
// nParam1 and nParam2 hold the kind's extra values (the start point of a
// move, the width and count of a shake, the blink interval, parameters 4
// and 5 of the other kinds).
struct ScrEffectForm {
  int16_t nNumber = 0;
  cScrEffectDef* lpDef = nullptr;
  int32_t nRunMode = 0;
  int32_t bRepeat = 0;
  int32_t bReversed = 0;
  int32_t nRestart = 0;
  int32_t nStart = 0;
  int32_t nEnd = 0;
  double dValue = 0;
  double dStep = 0;
  int32_t bCounterMode = 0;
  int32_t nParam1 = 0;
  int32_t nParam2 = 0;
  double dCounter = 0;  // counter of counter mode; the wave phase of kinds 6 and 7
  int32_t nDuration = 0;
};
