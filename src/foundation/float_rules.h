#pragma once
// The compile-time half of the rules that keep the world's arithmetic the
// same on every build: included by the code whose results must not move
// (the world's angle functions, the world hash). Fast-math lets the
// compiler reorder and approximate; x87 arithmetic (FLT_EVAL_METHOD != 0)
// keeps intermediate results in 80 bits. Either changes replays. The
// contraction of a * b + c into one fused operation cannot be seen by the
// preprocessor: world/float_rules.h probes it at run time.
#include <cfloat>

#if defined(__FAST_MATH__)
#error "the world is compiled with fast-math: its results would depend on the build"
#endif
static_assert(FLT_EVAL_METHOD == 0, "the world needs double arithmetic without excess precision (SSE, not x87)");
