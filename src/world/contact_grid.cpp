#include "world/contact_grid.h"

#include <algorithm>
#include <cmath>

namespace {

// A box over more cells than this is kept aside and given by every query.
constexpr int kWideCells = 64;

}  // namespace

void cContactGrid::Begin(int width, int height, int count) {
  // Cells of 2 blocks, doubled while they would outnumber the boxes by far.
  shift_ = 6;
  const int64_t most = 4 * static_cast<int64_t>(std::max(count, 0)) + 1024;
  auto cellsOf = [](int pixels, int shift) { return std::max(1, (std::max(pixels, 1) + (1 << shift) - 1) >> shift); };
  while (shift_ < 20 && static_cast<int64_t>(cellsOf(width, shift_)) * cellsOf(height, shift_) > most) ++shift_;
  cols_ = cellsOf(width, shift_);
  rows_ = cellsOf(height, shift_);
  spans_.clear();
  wide_.clear();
}

cContactGrid::Span cContactGrid::SpanOf(const DRect& box) const {
  // A coordinate that is not a number makes the box meet every box.
  if (std::isnan(box.left) || std::isnan(box.right) || std::isnan(box.top) || std::isnan(box.bottom))
    return Span{-1, 0, 0, 0};
  // Cells of the lower and the higher coordinate, clamped to the grid, so
  // that a box turned inside out and a box outside the map still meet
  // every box they overlap.
  const double scale = 1.0 / static_cast<double>(1 << shift_);  // a power of two: exact
  auto cell = [scale](double v, int count) {
    const double c = std::floor(v * scale);
    if (!(c > 0)) return 0;
    if (c >= count - 1) return count - 1;
    return static_cast<int>(c);
  };
  return Span{cell(std::min(box.left, box.right), cols_), cell(std::min(box.top, box.bottom), rows_),
              cell(std::max(box.left, box.right), cols_), cell(std::max(box.top, box.bottom), rows_)};
}

void cContactGrid::Add(const DRect& box) { spans_.push_back(SpanOf(box)); }

void cContactGrid::End() {
  const int cells = cols_ * rows_;
  cellStart_.assign(static_cast<size_t>(cells) + 1, 0);
  auto wide = [](const Span& s) {
    return s.x0 < 0 || static_cast<int64_t>(s.x1 - s.x0 + 1) * (s.y1 - s.y0 + 1) > kWideCells;
  };
  const int n = Count();
  for (int id = 0; id < n; ++id) {
    const Span& s = spans_[static_cast<size_t>(id)];
    if (wide(s)) {
      wide_.push_back(id);
      continue;
    }
    for (int y = s.y0; y <= s.y1; ++y)
      for (int x = s.x0; x <= s.x1; ++x) ++cellStart_[static_cast<size_t>(y * cols_ + x) + 1];
  }
  for (int c = 0; c < cells; ++c) cellStart_[static_cast<size_t>(c) + 1] += cellStart_[static_cast<size_t>(c)];
  cellIds_.resize(static_cast<size_t>(cellStart_[static_cast<size_t>(cells)]));
  std::vector<int>& fill = cellFill_;
  fill.assign(cellStart_.begin(), cellStart_.end() - 1);
  for (int id = 0; id < n; ++id) {
    const Span& s = spans_[static_cast<size_t>(id)];
    if (wide(s)) continue;
    for (int y = s.y0; y <= s.y1; ++y)
      for (int x = s.x0; x <= s.x1; ++x) cellIds_[static_cast<size_t>(fill[static_cast<size_t>(y * cols_ + x)]++)] = id;
  }
  if (seen_.size() < static_cast<size_t>(n)) seen_.resize(static_cast<size_t>(n), 0);
}

void cContactGrid::Query(const DRect& box, int first, std::vector<int>& out) {
  const Span s = SpanOf(box);
  const int n = Count();
  const size_t from = out.size();
  if (s.x0 < 0 || static_cast<int64_t>(s.x1 - s.x0 + 1) * (s.y1 - s.y0 + 1) > kWideCells) {
    for (int id = std::max(first, 0); id < n; ++id) out.push_back(id);
    return;
  }
  if (++query_ == 0) {
    std::fill(seen_.begin(), seen_.end(), 0);
    query_ = 1;
  }
  for (int y = s.y0; y <= s.y1; ++y)
    for (int x = s.x0; x <= s.x1; ++x) {
      const size_t c = static_cast<size_t>(y * cols_ + x);
      for (int k = cellStart_[c]; k < cellStart_[c + 1]; ++k) {
        const int id = cellIds_[static_cast<size_t>(k)];
        if (id < first || seen_[static_cast<size_t>(id)] == query_) continue;
        seen_[static_cast<size_t>(id)] = query_;
        out.push_back(id);
      }
    }
  for (int id : wide_)
    if (id >= first) out.push_back(id);
  std::sort(out.begin() + static_cast<std::ptrdiff_t>(from), out.end());
}
