// The broad-phase grid gives every box that overlaps the query box, in
// ascending order and once each, whatever the boxes look like: small and
// large, touching at an edge, turned inside out, outside the map, or with
// coordinates that are not numbers or infinite.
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
      {100, 100, 115, 123},        // a chara
      {115, 123, 130, 140},        // touching the first at its corner
      {-500, -500, -400, -400},    // outside the map, above and left
      {5000, 900, 5100, 1000},     // outside, right and below
      {300, 300, 200, 200},        // turned inside out
      {kNaN, 10, 20, 30},          // meets every box
      {0, 0, kInf, 40},            // reaches to the right forever
      {-kInf, 200, kInf, 210},     // a line across the map
      {0, 0, 1199, 799},           // the whole map
      {640.5, 64, 640.5, 64},      // a point on a cell border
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
