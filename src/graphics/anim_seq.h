#pragma once
#include <cstdint>

#include "foundation/containers.h"

// The animation sequencer: plays one of a set of numbered animations, each
// a list of steps {value, duration, lock} ended by a terminator step whose
// value is negative. Every game frame the owner calls Update, which moves
// to the next step when the current one has run its duration, follows the
// terminator and returns the value that is now current. What the value
// means is the owner's (usually the cell to draw).
//
// Terminators:
//   -1  hold: back to the last real step, which then stays current
//   -2  loop: back to step 0 of the same animation
//   -3  jump: start the animation numbered by the step's duration, forced
//   any other negative value: the terminator becomes current and its value
//       is returned; the owner stops or drops the sequence.

// One step. duration is the number of Update calls it stays current (for
// -3 the animation to jump to); a non-zero lock refuses a change of
// animation that is not forced while the step is current.
struct ANIMSTEP {
  int32_t value = 0;
  int32_t duration = 0;
  int32_t lock = 0;
};

// One step of an owner's source table: an animation is an array of these
// ended by the first step whose value is negative.
struct ANIMSRCSTEP {
  int32_t value;
  int32_t duration;
  uint8_t lock;
};

using AnimSteps = cVector<ANIMSTEP>;
using AnimTable = cVector<AnimSteps>;

class cAnimSeq {
 public:
  // tables: array of source animations ended by a null pointer; animation
  // n is tables[n]. Replaces all animations (each with its steps and its
  // terminator) and sets the counters to 0. A null tables leaves the
  // sequence as it is.
  void Create(const ANIMSRCSTEP* const* tables);
  // Makes anim current from step 0, also when it already is. Refused (0,
  // nothing changes) when force is 0 and the current step is locked;
  // otherwise 1.
  int Set(int anim, int force);
  // As Set, but when anim is already current it keeps running and the
  // result is 1.
  int Change(int anim, int force);
  // Advances one frame and returns the current step's value; 0 while the
  // sequence holds no animation.
  int Update();
  // The current step's value without advancing; 0 while the sequence holds
  // no animation.
  int GetValue() const;

  // Owners may fill the animations directly with copies of prepared step
  // tables and then start one with Set(n, 1). Bad animation numbers and
  // steps are caught by the index test of cVector (reported, element 0
  // used).
  AnimTable m_Anims;
  int32_t m_nAnim = 0;
  int32_t m_nStep = 0;
  int32_t m_nTick = 0;

 private:
  // The current step, or null while there is none (no animation, or an
  // animation without steps).
  const ANIMSTEP* Current() const;
};
