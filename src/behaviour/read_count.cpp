/*
 * Checks a stored list count against the bytes left in the file.
 */
#include "behaviour/read_count.h"

#include "records/record.h"

int ReadKeepOrCount(std::FILE* file, int32_t& n, int bytesEach) {
  n = 0;
  if (!ReadValue(file, n)) return 0;
  if (n <= 0) return 1;
  long long left = BytesLeft(file);
  // Multiplied in 64 bits, so a huge count cannot wrap.
  if (left < 0 || static_cast<long long>(n) * bytesEach > left) {
    ReportFileError(file, "count %d at offset %ld needs more than the %lld bytes left", n, std::ftell(file) - 4,
                    left);
    return 0;
  }
  return 1;
}
