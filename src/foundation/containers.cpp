/*
 * Handles the failed accesses of the indexed containers, apart from their templates.
 */
#include "foundation/containers.h"

#include <string>

#include "foundation/globals.h"
#include "foundation/log.h"
#include "foundation/text.h"

namespace container_detail {

// Returns normally; the container then picks the fallback element.
void ReportBadIndex(char kind, int index, int size, int elementSize) {
  std::string text;
  FormatString(text, "err %c[%d] ( %d , %d )", kind, index, size, elementSize);
  DebugLog(text);
  Log("%s", text.c_str());
  PostCloseToMainWindow();
}

void ThrowEmptyVector() { throw std::out_of_range("invalid vector<T> subscript"); }

}  // namespace container_detail
