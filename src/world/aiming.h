#pragma once
#include <cstdint>

#include "foundation/containers.h"

class cChara;
class cComputerChara;
struct CHARALINK;

// Geometry shared by the movement commands, the distance conditions, the
// target command and the shot trajectories (aiming.cpp). Per-frame values
// are divided by N, the stage's sub-steps per frame.

// x / N / 60: a per-second amount per sub-step.
double PerSecond(double x);
// The velocity (WaveStep) or acceleration (WaveAccel) of this sub-step of a
// sine motion; both advance phase by phaseStep and wrap it below 360 x N.
double WaveStep(double amplitude, double degreesPerFrame, double& phase, double phaseStep, double phaseOffset);
double WaveAccel(double amplitude, double degreesPerFrame, double& phase, double phaseStep, double phaseOffset);
// A velocity of size speed from (x0, y0) toward (x1, y1), compensated for
// the auto-scroll (and leading a target that moves with it); dirCode 1
// left, 2 right, 0 none. 1 on arrival when arriveTest is set.
int AimVelocity(double& vx, double& vy, int& dirCode, cChara* target, double x0, double y0, double x1, double y1,
                double speed, int scrollFlag, int fixedDiagonal, int arriveTest);

// Optional filters of the chara searches; a field left at its default does
// not filter.
struct CharaFilter {
  int32_t bCharaId = 0;  // only charas whose definition's ID is nCharaId
  int32_t nCharaId = 0;
  int32_t nExcludeSerial = -1;  // not the caller itself
  int32_t bInvincible1 = 0;     // leave out charas invincible with shots hitting (kind 1)
  int32_t bInvincible2 = 0;     // leave out charas invincible with shots passing (kind 2)
  int32_t bBlockChara = 0;      // leave out block charas
  int32_t bVarCompare = 0;      // compare chara variable nVar with nValue by nCompare (0-7)
  int32_t nVar = 0;
  int32_t nCompare = 0;
  int32_t nValue = 0;
};
// The chara passes the filter (and is not dead).
int CharaPasses(cChara* chara, const CharaFilter& filter);
// The first chara of list that passes.
cChara* FindChara(cList<cChara*>& list, const CharaFilter& filter);
// The latest link of kind whose chara passes (and belongs to group unless anyGroup).
cChara* FindLinkedChara(cVector<CHARALINK>& links, int kind, int group, int anyGroup, const CharaFilter& filter);
// The chara nearest to (x, y) by mode (0 on screen first, 1 present, 2 on screen only).
cChara* FindNearestChara(double x, double y, cList<cChara*>& list, int mode, const CharaFilter& filter);
// FindNearestChara for shots: mode by the stage's on-screen-only contact
// setting, charas that shots pass through left out.
cChara* FindNearestFrom(double x, double y, cList<cChara*>& list);
// The bitmap slot of a shot image for the renderer in use.
int ShotImageNumber(int image, int alternate);
