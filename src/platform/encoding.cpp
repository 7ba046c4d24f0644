#include "platform/encoding.h"

#include <iconv.h>

#include <cerrno>
#include <memory>

namespace platform {
namespace {

// iconv descriptors keep shift state and are not shared between threads.
class Converter {
 public:
  Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
  ~Converter() {
    if (cd_ != reinterpret_cast<iconv_t>(-1)) iconv_close(cd_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  // Converts in; on an unconvertible sequence either fails or, when
  // `replace` is set, writes '?' for one input byte and goes on.
  bool Run(std::string_view in, std::string& out, bool replace) {
    if (cd_ == reinterpret_cast<iconv_t>(-1)) return false;
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    std::string result;
    result.resize(in.size() * 4 + 16);
    char* src = const_cast<char*>(in.data());
    size_t srcLeft = in.size();
    char* dst = result.data();
    size_t dstLeft = result.size();
    while (srcLeft > 0) {
      size_t r = iconv(cd_, &src, &srcLeft, &dst, &dstLeft);
      if (r != static_cast<size_t>(-1)) break;
      if (errno == E2BIG) {
        size_t used = static_cast<size_t>(dst - result.data());
        result.resize(result.size() * 2);
        dst = result.data() + used;
        dstLeft = result.size() - used;
        continue;
      }
      if (!replace) return false;
      // EILSEQ or EINVAL (incomplete sequence at the end): skip one byte.
      if (dstLeft == 0) {
        size_t used = static_cast<size_t>(dst - result.data());
        result.resize(result.size() * 2);
        dst = result.data() + used;
        dstLeft = result.size() - used;
      }
      *dst++ = '?';
      --dstLeft;
      ++src;
      --srcLeft;
      iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    }
    result.resize(static_cast<size_t>(dst - result.data()));
    out = std::move(result);
    return true;
  }

 private:
  iconv_t cd_;
};

Converter& ToUtf8() {
  thread_local Converter c("UTF-8", "CP932");
  return c;
}
Converter& ToCp932() {
  thread_local Converter c("CP932", "UTF-8");
  return c;
}

}  // namespace

bool Cp932ToUtf8(std::string_view sjis, std::string& out) { return ToUtf8().Run(sjis, out, false); }

bool Utf8ToCp932(std::string_view utf8, std::string& out) { return ToCp932().Run(utf8, out, false); }

std::string Cp932ToUtf8Lossy(std::string_view sjis) {
  std::string out;
  ToUtf8().Run(sjis, out, true);
  return out;
}

}  // namespace platform
