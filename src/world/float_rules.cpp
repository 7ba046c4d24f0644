#include "world/float_rules.h"

#include "foundation/float_rules.h"  // IWYU pragma: keep (its static checks)

double WorldProductThenSum(double a, double b, double c) { return a * b + c; }

double WorldSumInOrder(double a, double b) { return (a + b) - b; }
