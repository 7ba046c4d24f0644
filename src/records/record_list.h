#pragma once
#include <boost/make_shared.hpp>
#include <boost/shared_ptr.hpp>
#include <cstdio>
#include <vector>

#include "foundation/pool_allocator.h"
#include "records/record.h"

// Record lists and owned sub-records.
//
// A record list is a vector (normally a cVector) of records held by value.
// Its default element is what the class's default constructor makes:
// cleared, then given the class's defaults. In a file a list is an int32
// element count followed by each element's data, nothing between them.

// Smallest file form of one record: the field count and the string count.
inline constexpr int kMinRecordBytes = 8;

// Assignment of a record list: the target gets the source's length (missing
// elements are appended as copies of the default element, surplus ones are
// removed from the end), then every element is assigned from the source's.
template <class T, class A>
void AssignRecords(std::vector<T, A>& target, const std::vector<T, A>& source) {
  if (&target == &source) return;
  {
    const T defaultElement;
    target.resize(source.size(), defaultElement);
  }
  for (size_t i = 0; i < source.size(); ++i) target[i] = source[i];
}

// Reading of a record list: the int32 count n (refused when negative or when
// the bytes left cannot hold n records), then the target is emptied, filled
// with n default elements and each element's Load reads it, against the
// file's version like the record that holds the list. Returns 0 as soon as
// an element fails; the target is then part-read (LoadFile of the record
// that holds it restores the whole record).
template <class T, class A>
int LoadRecordList(std::vector<T, A>& target, std::FILE* file) {
  int32_t n = 0;
  if (!ReadCount(file, n, kMinRecordBytes)) return 0;
  target.clear();
  {
    const T defaultElement;
    target.resize(static_cast<size_t>(n), defaultElement);
  }
  for (T& element : target)
    if (!element.Load(file)) return 0;
  return 1;
}

// Writing of a record list: the int32 count, then each element's Save.
template <class T, class A>
void SaveRecordList(std::vector<T, A>& source, std::FILE* file) {
  WriteValue(file, static_cast<int32_t>(source.size()));
  for (T& element : source) element.Save(file);
}

// An optional sub-record that its holder owns: at most one T, held through a
// shared pointer but never shared. Copying the holder copies the sub-record
// (a new T of its own, assigned from the source's), or leaves the target
// without one when the source has none. Self-assignment keeps it. The
// sub-records (a command's move, shot, ...) come from the world pool, next
// to those of the commands made before and after them.
template <class T>
class cOwnedRecord {
 public:
  cOwnedRecord() = default;
  cOwnedRecord(const cOwnedRecord& other) : ptr_(Copy(other.ptr_)) {}
  cOwnedRecord(cOwnedRecord&&) noexcept = default;
  cOwnedRecord& operator=(const cOwnedRecord& other) {
    if (this != &other) ptr_ = Copy(other.ptr_);
    return *this;
  }
  cOwnedRecord& operator=(cOwnedRecord&&) noexcept = default;

  // Replaces the held sub-record by a new default element and returns it.
  T& Create() {
    ptr_ = boost::allocate_shared<T>(cPoolAllocator<T>());
    return *ptr_;
  }
  void reset() { ptr_.reset(); }

  T* get() const { return ptr_.get(); }
  T* operator->() const { return ptr_.get(); }
  T& operator*() const { return *ptr_; }
  explicit operator bool() const { return static_cast<bool>(ptr_); }

 private:
  static boost::shared_ptr<T> Copy(const boost::shared_ptr<T>& source) {
    return source ? boost::allocate_shared<T>(cPoolAllocator<T>(), *source) : boost::shared_ptr<T>();
  }
  boost::shared_ptr<T> ptr_;
};
