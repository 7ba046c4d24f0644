#pragma once
#include <cstdint>
#include <cstring>
#include <string>

// File bytes written by hand, little-endian as the files are: a test builds
// the form a reader must accept or refuse field by field.
struct Bytes {
  std::string s;
  template <class T>
  Bytes& put(T v) {
    char b[sizeof(T)];
    std::memcpy(b, &v, sizeof(T));
    s.append(b, sizeof(T));
    return *this;
  }
  Bytes& i8(int8_t v) { return put(v); }
  Bytes& i16(int16_t v) { return put(v); }
  Bytes& i32(int32_t v) { return put(v); }
  Bytes& u16(uint16_t v) { return put(v); }
  Bytes& u32(uint32_t v) { return put(v); }
  Bytes& f64(double v) { return put(v); }
  // A string in the record files' form.
  Bytes& str(const std::string& text) {
    i32(static_cast<int32_t>(text.size() + 1));
    if (!text.empty()) s.append(text.data(), text.size() + 1);
    return *this;
  }
  Bytes& raw(const std::string& bytes) {
    s += bytes;
    return *this;
  }
};
