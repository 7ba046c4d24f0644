// The broad-phase grid gives every box that overlaps the query box, in
// ascending order and once each, whatever the boxes look like: small and
// large, touching at an edge, turned inside out, outside the map, or with
// coordinates that are not numbers or infinite; and it leaves out the boxes
// in cells far from the query's.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "world/contact_grid.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

std::vector<DRect> Boxes() {
  std::vector<DRect> boxes = {
      {100, 100, 115, 123},      // a chara
      {115, 123, 130, 140},      // touching the first at its corner
      {-500, -500, -400, -400},  // outside the map, above and left
      {5000, 900, 5100, 1000},   // outside, right and below
      {300, 300, 200, 200},      // turned inside out
      {kNaN, 10, 20, 30},        // meets every box
      {0, 0, kInf, 40},          // reaches to the right forever
      {-kInf, 200, kInf, 210},   // a line across the map
      {0, 0, 1199, 799},         // the whole map
      {640.5, 64, 640.5, 64},    // a point on a cell border
  };
  uint32_t state = 7;
  auto next = [&state](int n) {
    state = state * 1103515245u + 12345u;
    return static_cast<int>((state >> 8) % static_cast<uint32_t>(n));
  };
  for (int i = 0; i < 300; ++i) {
    const double x = next(1400) - 100 + next(10) / 10.0, y = next(1000) - 100;
    boxes.push_back({x, y, x + next(81), y + next(81)});
  }
  return boxes;
}

}  // namespace

TEST(ContactGrid, QueriesGiveEveryOverlappingBoxAscendingAndOnce) {
  const std::vector<DRect> boxes = Boxes();
  for (int count : {0, static_cast<int>(boxes.size())}) {  // small and large cells
    cContactGrid grid;
    grid.Begin(1200, 800, count);
    for (const DRect& b : boxes) grid.Add(b);
    grid.End();
    for (int first : {0, 5, 200}) {
      for (size_t q = 0; q < boxes.size(); ++q) {
        std::vector<int> found = {-1};  // a query appends
        grid.Query(boxes[q], first, found);
        ASSERT_EQ(found.front(), -1);
        found.erase(found.begin());
        for (size_t k = 1; k < found.size(); ++k) ASSERT_LT(found[k - 1], found[k]) << q;
        for (int id : found) ASSERT_GE(id, first);
        for (int id = first; id < static_cast<int>(boxes.size()); ++id) {
          if (!boxes[q].Overlaps(boxes[static_cast<size_t>(id)])) continue;
          EXPECT_TRUE(std::binary_search(found.begin(), found.end(), id)) << "query " << q << " misses " << id;
        }
      }
    }
  }
}

// Boundaries and order, one case per row, on a 1200 x 800 map with the
// smallest cells (two blocks, 64 pixels). Every query must give the boxes
// that overlap it exactly in the order, and as often, as a walk over the
// whole list from first on meets them, and none of the boxes in far cells.
TEST(ContactGrid, EdgesMapBordersWideBoxesAndOrder) {
  struct Query {
    DRect box;
    int first;
    std::vector<int> far;  // boxes in cells far from the query's: never given
  };
  struct Row {
    const char* name;
    std::vector<DRect> boxes;
    std::vector<Query> queries;
  };
  const std::vector<Row> rows = {
      {"two boxes touching at a cell edge",
       {{32, 0, 64, 10}, {64, 0, 96, 10}, {300, 0, 310, 10}},
       {{{64, 0, 96, 10}, 0, {2}}, {{32, 0, 64, 10}, 0, {2}}}},
      {"a box lying on cell lines, met at its far corner and its near one",
       {{64, 64, 128, 128}, {500, 500, 510, 510}},
       {{{128, 128, 128, 128}, 0, {1}}, {{64, 64, 64, 64}, 0, {1}}}},
      {"boxes off the map above and left, across its corner, off right and below",
       {{-500, -500, -400, -400},
        {-30, -30, 5, 5},
        {1250, 850, 1300, 900},
        {1190, 790, 1210, 810},
        {600, 400, 610, 410}},
       {{{-450, -450, -450, -450}, 0, {2, 3, 4}},
        {{-10, -10, -10, -10}, 0, {2, 3, 4}},
        {{1300, 900, 1400, 1000}, 0, {0, 1, 4}},
        {{600, 400, 600, 400}, 0, {0, 1, 2, 3}}}},
      {"a box over the whole map and one over many cells, as boxes and as queries",
       {{300, 300, 310, 310}, {0, 0, 1199, 799}, {100, 100, 800, 150}, {700, 120, 710, 130}, {1000, 700, 1010, 710}},
       {{{705, 125, 705, 125}, 0, {0, 4}},
        {{705, 125, 705, 125}, 1, {0, 4}},
        {{705, 125, 705, 125}, 2, {0, 4}},
        {{-100, -100, 1300, 900}, 2, {}},
        {{150, 140, 1100, 146}, 0, {0, 4}}}},
      {"boxes sharing cells, each added before one in the cells met first",
       {{140, 10, 150, 20}, {100, 10, 150, 20}, {70, 10, 80, 20}, {70, 50, 140, 80}},
       {{{70, 10, 150, 80}, 0, {}}, {{70, 10, 150, 80}, 1, {}}, {{130, 15, 131, 75}, 0, {}}}},
  };
  for (const Row& row : rows) {
    cContactGrid grid;
    grid.Begin(1200, 800, static_cast<int>(row.boxes.size()));
    for (const DRect& b : row.boxes) grid.Add(b);
    grid.End();
    for (size_t q = 0; q < row.queries.size(); ++q) {
      const Query& query = row.queries[q];
      SCOPED_TRACE(::testing::Message() << row.name << ", query " << q);
      std::vector<int> found;
      grid.Query(query.box, query.first, found);
      std::vector<int> met, walk;
      for (int id : found)
        if (query.box.Overlaps(row.boxes[static_cast<size_t>(id)])) met.push_back(id);
      for (int id = query.first; id < static_cast<int>(row.boxes.size()); ++id)
        if (query.box.Overlaps(row.boxes[static_cast<size_t>(id)])) walk.push_back(id);
      EXPECT_EQ(met, walk);
      EXPECT_TRUE(std::is_sorted(found.begin(), found.end()));
      EXPECT_EQ(std::adjacent_find(found.begin(), found.end()), found.end()) << "gives a box twice";
      for (int id : query.far)
        EXPECT_EQ(std::find(found.begin(), found.end(), id), found.end()) << "gives far box " << id;
    }
  }
}
