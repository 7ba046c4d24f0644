#include "foundation/det_math.h"

#include <cmath>
#include <cstdint>
#include <limits>

#include "foundation/float_rules.h"  // IWYU pragma: keep (its static checks)

// Double-double numbers: hi + lo with |lo| <= half an ulp of hi. The error-
// free sums and products below are the classic ones (Knuth, Dekker); the
// product splits its factors instead of using a fused multiply-add, so that
// it needs nothing a processor may lack. Every operation is a separate
// IEEE double operation; the build must not contract or reorder them.

namespace det {
namespace {

struct DD {
  double hi = 0, lo = 0;
};

DD TwoSum(double a, double b) {
  const double s = a + b;
  const double bb = s - a;
  return {s, (a - (s - bb)) + (b - bb)};
}

DD QuickTwoSum(double a, double b) {  // |a| >= |b|
  const double s = a + b;
  return {s, b - (s - a)};
}

void Split(double a, double& hi, double& lo) {
  const double t = 134217729.0 * a;  // 2^27 + 1
  hi = t - (t - a);
  lo = a - hi;
}

DD TwoProd(double a, double b) {
  const double p = a * b;
  double ah, al, bh, bl;
  Split(a, ah, al);
  Split(b, bh, bl);
  return {p, ((ah * bh - p) + ah * bl + al * bh) + al * bl};
}

DD Add(DD a, DD b) {
  DD s = TwoSum(a.hi, b.hi);
  const DD t = TwoSum(a.lo, b.lo);
  s.lo += t.hi;
  s = QuickTwoSum(s.hi, s.lo);
  s.lo += t.lo;
  return QuickTwoSum(s.hi, s.lo);
}

DD Neg(DD a) { return {-a.hi, -a.lo}; }
DD Sub(DD a, DD b) { return Add(a, Neg(b)); }

DD Mul(DD a, DD b) {
  DD p = TwoProd(a.hi, b.hi);
  p.lo += a.hi * b.lo + a.lo * b.hi;
  return QuickTwoSum(p.hi, p.lo);
}

DD Mul(DD a, double b) {
  DD p = TwoProd(a.hi, b);
  p.lo += a.lo * b;
  return QuickTwoSum(p.hi, p.lo);
}

DD Div(DD a, DD b) {
  const double q1 = a.hi / b.hi;
  DD r = Sub(a, Mul(b, q1));
  const double q2 = r.hi / b.hi;
  r = Sub(r, Mul(b, q2));
  const double q3 = r.hi / b.hi;
  const DD q = QuickTwoSum(q1, q2);
  return Add(q, DD{q3, 0});
}

DD Div(DD a, double b) { return Div(a, DD{b, 0}); }

DD Sqrt(DD a) {
  if (a.hi <= 0) return {0, 0};
  const double s = std::sqrt(a.hi);
  const DD r = Sub(a, TwoProd(s, s));
  return QuickTwoSum(s, r.hi / (2 * s));
}

// pi and pi/2 to about 160 bits, as sums of three doubles.
constexpr double kPi1 = 3.141592653589793116e+00;
constexpr double kPi2 = 1.224646799147353207e-16;
constexpr double kPi3 = -2.994769809718339666e-33;
constexpr DD kPi = {kPi1, kPi2};
constexpr DD kHalfPi = {kPi1 / 2, kPi2 / 2};
constexpr double kTwoOverPi = 0.63661977236758134308;

// sin and cos of a reduced argument |r| <= about pi/4 by their Taylor
// series in Horner form, 16 terms (the first left out is below 2^-110), and
// atan by its series after halvings. The reciprocals the series multiply
// by are made once, by the same double-double division everywhere.
constexpr int kTerms = 16;

struct Reciprocals {
  DD sinStep[kTerms + 1];  // 1 / ((2n)(2n + 1))
  DD cosStep[kTerms + 1];  // 1 / ((2n - 1)(2n))
  DD odd[kTerms + 1];      // 1 / (2n + 1)
  Reciprocals() {
    for (int n = 0; n <= kTerms; ++n) {
      odd[n] = Div(DD{1, 0}, static_cast<double>(2 * n + 1));
      if (n == 0) continue;
      sinStep[n] = Div(DD{1, 0}, static_cast<double>((2 * n) * (2 * n + 1)));
      cosStep[n] = Div(DD{1, 0}, static_cast<double>((2 * n - 1) * (2 * n)));
    }
  }
};

const Reciprocals& Table() {
  static const Reciprocals table;
  return table;
}

DD SinReduced(DD r) {
  const Reciprocals& k = Table();
  const DD r2 = Mul(r, r);
  DD t = {1, 0};
  for (int n = kTerms; n >= 1; --n) t = Sub(DD{1, 0}, Mul(Mul(t, r2), k.sinStep[n]));
  return Mul(t, r);
}

DD CosReduced(DD r) {
  const Reciprocals& k = Table();
  const DD r2 = Mul(r, r);
  DD t = {1, 0};
  for (int n = kTerms; n >= 1; --n) t = Sub(DD{1, 0}, Mul(Mul(t, r2), k.cosStep[n]));
  return t;
}

// x = k pi/2 + r with |r| <= about pi/4; k modulo 4 in quadrant. A large x
// leaves a k that is not the nearest integer (doubles that large are
// spaced wider than 1): the remainder is reduced again.
DD Reduce(double x, int& quadrant) {
  DD r = {x, 0};
  quadrant = 0;
  for (int pass = 0; pass < 4 && std::fabs(r.hi) > 0.79; ++pass) {
    const double k = std::nearbyint(r.hi * kTwoOverPi);
    // k times pi/2 in three parts, the first two products exact.
    r = Sub(r, TwoProd(k, kPi1 / 2));
    r = Sub(r, TwoProd(k, kPi2 / 2));
    r = Sub(r, DD{k * (kPi3 / 2), 0});
    const double m = std::fmod(k, 4.0);
    quadrant = (quadrant + static_cast<int>(m < 0 ? m + 4 : m)) % 4;
  }
  return r;
}

// atan of t in [0, 1]: three halvings atan t = 2 atan(t / (1 + sqrt(1 + t^2)))
// bring t below 0.099, where 17 terms of the series reach 2^-110.
DD AtanUnit(DD t) {
  const Reciprocals& k = Table();
  for (int i = 0; i < 3; ++i) t = Div(t, Add(DD{1, 0}, Sqrt(Add(DD{1, 0}, Mul(t, t)))));
  const DD t2 = Mul(t, t);
  DD s = k.odd[kTerms];
  for (int n = kTerms - 1; n >= 0; --n) s = Sub(k.odd[n], Mul(t2, s));
  return Mul(Mul(s, t), 8.0);
}

constexpr double kTiny = 0x1p-500;
constexpr double kLarge = 0x1p+500;

}  // namespace

double Sin(double x) {
  if (std::isnan(x) || std::isinf(x)) return std::numeric_limits<double>::quiet_NaN();
  // Below 2^-500 (and at 0) sin x rounds to x itself.
  if (std::fabs(x) < kTiny) return x;
  int quadrant = 0;
  const DD r = Reduce(x, quadrant);
  switch (quadrant) {
    case 0: return SinReduced(r).hi;
    case 1: return CosReduced(r).hi;
    case 2: return -SinReduced(r).hi;
    default: return -CosReduced(r).hi;
  }
}

double Cos(double x) {
  if (std::isnan(x) || std::isinf(x)) return std::numeric_limits<double>::quiet_NaN();
  if (std::fabs(x) < kTiny) return 1.0;
  int quadrant = 0;
  const DD r = Reduce(x, quadrant);
  switch (quadrant) {
    case 0: return CosReduced(r).hi;
    case 1: return -SinReduced(r).hi;
    case 2: return -CosReduced(r).hi;
    default: return SinReduced(r).hi;
  }
}

double Atan2(double y, double x) {
  if (std::isnan(x) || std::isnan(y)) return x + y;
  const bool negY = std::signbit(y);
  const bool negX = std::signbit(x);
  double angle;
  if (y == 0) {
    angle = negX ? kPi1 : 0.0;
  } else if (x == 0) {
    angle = kHalfPi.hi;
  } else if (std::isinf(x) || std::isinf(y)) {
    if (std::isinf(x) && std::isinf(y)) {
      angle = negX ? Add(kHalfPi, Mul(kHalfPi, 0.5)).hi : Mul(kHalfPi, 0.5).hi;
    } else if (std::isinf(x)) {
      angle = negX ? kPi1 : 0.0;
    } else {
      angle = kHalfPi.hi;
    }
  } else {
    double ax = std::fabs(x), ay = std::fabs(y);
    // A common power of two keeps both far from overflow and underflow in
    // the products; the quotient stays the same.
    if (ax > kLarge || ay > kLarge) {
      ax *= 0x1p-600;
      ay *= 0x1p-600;
    } else if (ax < kTiny && ay < kTiny) {
      ax *= 0x1p+600;
      ay *= 0x1p+600;
    }
    // Below 2^-500 atan t rounds to t, and a quotient that small may be
    // subnormal, where the double-double steps lose their bits.
    const double q = ay / ax;
    DD a = q < kTiny  ? DD{q, 0}
           : ay <= ax ? AtanUnit(Div(DD{ay, 0}, DD{ax, 0}))
                      : Sub(kHalfPi, AtanUnit(Div(DD{ax, 0}, DD{ay, 0})));
    if (negX) a = Sub(kPi, a);
    angle = a.hi;
  }
  return negY ? -angle : angle;
}

}  // namespace det
