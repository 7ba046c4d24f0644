#pragma once
#include "records/flow_vocab.h"
#include "world_fixture.h"

// A world test with the play scene's world lists: a hero in g_Heroes and
// computer charas in g_Charas set up from definitions, an animation set of
// four animations (stand, walk, fly, fly-move) for their basic animations,
// player 1's input cleared and the score 0.
class CharaTest : public WorldTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A definition using the test animation set, walking, facing right.
  cCharaDef Def(int moveMode = MOVEMODE_WALK);
  // The hero set up at a stage cell.
  cHero& MakeHero(const cCharaDef& def, int col, int row);
  // A computer chara set up and placed at a stage cell.
  cComputerChara& MakeComputer(const cCharaDef& def, int col, int row, const cItem* item = nullptr);
  // Player 1 holds these buttons (bit n = button n + 1) from this frame on.
  void Hold(int buttons);
  // The hero runs one flow with a jump command: mode, speeds s1, s3
  // (tenths of a pixel per frame) and heights h2, h4 (half blocks); with a
  // key condition "button 1 pressed" unless mode is 0.
  cFlowItemState& GiveJump(cHero& hero, int mode, int h2, int s1 = 0, int s3 = 0, int h4 = 0);
  // One frame of the hero as the play scene runs it: per sub-step its flows,
  // then its moves and block tests. Returns the lowest y reached.
  double HeroFrame(cHero& hero);

  size_t m_nAnimeSets = 0;
};

// Stage cell to pixel (the 10-cell margin added).
inline double CellPixel(int n) { return (n + 10) * 32.0; }
