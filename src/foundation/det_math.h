#pragma once
// The world's angle functions, made the same on every build and processor.
//
// The C library's sin, cos and atan2 may give different last bits on
// different processors (a variant for fused multiply-add against the
// baseline one), and a one-bit change of a velocity changes a replay. These
// are computed here with double-double arithmetic (about 104 bits) from
// additions, multiplications, divisions and square roots only, each of them
// exact-rounded by IEEE 754, and then rounded once to double: the result is
// the double nearest to the true value (except where the true value lies
// within about 2^-100 of halfway between two doubles). The same operations
// in the same order give the same bits on every machine, as long as the
// compiler neither fuses nor reorders them (-ffp-contract=off, no fast-math,
// SSE arithmetic: see world/float_rules.h).
//
// Arguments in radians. Accurate for |x| up to 2^30 (the world's angles are
// far smaller); beyond that still the same on every machine.
namespace det {

double Sin(double x);
double Cos(double x);
// The angle of (x, y) in (-pi, pi], with the C library's rules for zeros,
// infinities and NaN.
double Atan2(double y, double x);

}  // namespace det
