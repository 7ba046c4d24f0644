#pragma once
#include <iterator>
#include <list>
#include <memory>
#include <stdexcept>
#include <vector>

// Containers whose indexed access tests the index. A bad index never stops
// the frame: it is written to both logs ("err V[index] ( size , element
// size )"), the main window is asked to close, and the access hands back a
// usable element (element 0, or for a list one fallback object per element
// type that keeps whatever was written into it). An empty cVector has no
// element to hand back and throws std::out_of_range.

namespace container_detail {
[[gnu::cold, gnu::noinline]] void ReportBadIndex(char kind, int index, int size, int elementSize);
[[noreturn, gnu::cold, gnu::noinline]] void ThrowEmptyVector();
}  // namespace container_detail

template <class T, class Alloc = std::allocator<T>>
class cVector : public std::vector<T, Alloc> {
 public:
  using std::vector<T, Alloc>::vector;
  cVector() = default;
  cVector(const std::vector<T, Alloc>& v) : std::vector<T, Alloc>(v) {}
  cVector(std::vector<T, Alloc>&& v) : std::vector<T, Alloc>(std::move(v)) {}

  T& operator[](int index) {
    if (index >= 0 && index < static_cast<int>(this->size())) return this->data()[index];
    return Fallback(index);
  }
  const T& operator[](int index) const { return const_cast<cVector*>(this)->operator[](index); }

  void Fill(const T& value) {
    for (int i = 0; i < static_cast<int>(this->size()); ++i) (*this)[i] = value;
  }

 private:
  T& Fallback(int index) {
    container_detail::ReportBadIndex('V', index, static_cast<int>(this->size()), static_cast<int>(sizeof(T)));
    if (this->empty()) container_detail::ThrowEmptyVector();
    return this->front();
  }
};

template <class T, class Alloc = std::allocator<T>>
class cList : public std::list<T, Alloc> {
 public:
  using std::list<T, Alloc>::list;

  T& operator[](int n) {
    if (n >= 0 && n < static_cast<int>(this->size())) return *std::next(this->begin(), n);
    container_detail::ReportBadIndex('L', n, static_cast<int>(this->size()), static_cast<int>(sizeof(T)));
    static T fallback{};
    return fallback;
  }
  const T& operator[](int n) const { return const_cast<cList*>(this)->operator[](n); }
};
