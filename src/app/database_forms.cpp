// The database and the run-time tables built from it. Kept apart from the
// rest of the start-up: the effect-form header and the flow headers both
// declare a parameter descriptor of their own.
#include "records/database.h"
#include "records/sequences.h"

int LoadDatabaseAndForms() {
  if (!g_Database.Load()) return 0;
  BuildRunTimeForms();
  return 1;
}
