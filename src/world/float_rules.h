#pragma once
// The run-time half of the floating-point rules of foundation/float_rules.h,
// compiled with the world's own flags: expressions whose result a compiler
// changes when it contracts a * b + c into a fused multiply-add, reorders
// a sum, or keeps excess precision. The test of the rules calls these with
// arguments the compiler cannot see; each gives exactly 0 under the rules.

// a * b + c, rounded after the product (not fused).
double WorldProductThenSum(double a, double b, double c);
// (a + b) - b, summed in the written order (not reassociated).
double WorldSumInOrder(double a, double b);
