#pragma once
#include <cstdint>
#include <vector>

#include "world/geometry.h"

class cChara;
class cShot;

// The broad phase of the contact tests: a uniform grid over the block map
// whose cells hold the boxes that meet them, so that a test of one box
// against a list visits only the boxes that can overlap it instead of the
// whole list.
//
// Boxes are numbered in the order they are added (their place in the list
// they come from); a query gives the numbers of every box whose cells meet
// the query's cells, ascending, so a walk over the result visits the
// candidates in list order. Every box that overlaps the query box (by
// DRect::Overlaps, edges inclusive) is among them; boxes with a coordinate
// that is not a number meet every box, and are given by every query.
class cContactGrid {
 public:
  // Empties the grid for a map of width x height pixels, expecting about
  // count boxes (the cell size grows on large maps so that the cells stay
  // few against the boxes).
  void Begin(int width, int height, int count);
  void Add(const DRect& box);
  // Fills the cells; queries may follow.
  void End();
  // Appends to out the numbers from first on whose cells meet box's,
  // ascending, each once.
  void Query(const DRect& box, int first, std::vector<int>& out);
  int Count() const { return static_cast<int>(spans_.size()); }

 private:
  struct Span {
    int x0, y0, x1, y1;  // cells covered, inclusive; x0 < 0: every cell
  };
  Span SpanOf(const DRect& box) const;

  int cols_ = 1, rows_ = 1, shift_ = 6;
  std::vector<Span> spans_;
  std::vector<int> wide_;       // boxes over many cells, given by every query
  std::vector<int> cellStart_;  // cols * rows + 1 offsets into cellIds_
  std::vector<int> cellIds_;
  std::vector<int> cellFill_;   // scratch of End
  std::vector<uint32_t> seen_;  // per box: the query that last gave it
  uint32_t query_ = 0;
};

// What the contact walks of one check keep between checks, so that a check
// makes no new storage once the lists have reached their size: per group
// the list copies and the grids (charas by shot box, charas by body box,
// shots by body box), and the candidates of the walk running now.
struct cContactStore {
  static constexpr int kGrids = 3;
  std::vector<cChara*> charas[kGroupCount];
  std::vector<cShot*> shots[kGroupCount];
  cContactGrid grids[kGrids][kGroupCount];
  std::vector<int> ids;
};
