// A polynomial of fixed degree with double coefficients, the constant term
// first: P(x) = c0 + c1 x + ... + cD x^D.
#ifndef VELMORA_GEOMETRY_POLYNOMIAL_H
#define VELMORA_GEOMETRY_POLYNOMIAL_H

#include <limits>

template <int Degree>
struct Polynomial {
  static_assert(Degree >= 0, "degrees start at 0");

  double coefficients[Degree + 1] = {};

  double& operator[](int k) { return coefficients[k]; }
  const double& operator[](int k) const { return coefficients[k]; }

  // The value at x by Horner's rule, highest coefficient first.
  double operator()(double x) const {
    double value = coefficients[Degree];
    for (int k = Degree - 1; k >= 0; --k) value = value * x + coefficients[k];
    return value;
  }

  Polynomial& operator+=(const Polynomial& other) {
    for (int k = 0; k <= Degree; ++k) coefficients[k] += other.coefficients[k];
    return *this;
  }

  Polynomial operator-() const {
    Polynomial result;
    for (int k = 0; k <= Degree; ++k) result.coefficients[k] = -coefficients[k];
    return result;
  }

  // The product polynomial: coefficient k + l gains p_k q_l, k ascending
  // outside, l ascending inside.
  template <int OtherDegree>
  Polynomial<Degree + OtherDegree> operator*(const Polynomial<OtherDegree>& other) const {
    Polynomial<Degree + OtherDegree> result;
    for (int k = 0; k <= Degree; ++k)
      for (int l = 0; l <= OtherDegree; ++l) result.coefficients[k + l] += coefficients[k] * other.coefficients[l];
    return result;
  }

  // The coefficients of P(x - t): source coefficient c_i adds c_i b_n to
  // coefficient n for n = i down to 0, with b_i = 1 and
  // b_(n-1) = -(n t b_n) / (i - n + 1), that is b_n = C(i, n) (-t)^(i - n).
  Polynomial translated(double t) const {
    Polynomial result;
    for (int i = 0; i <= Degree; ++i) {
      double b = 1.0;
      for (int n = i; n >= 0; --n) {
        result.coefficients[n] += coefficients[i] * b;
        b = -(static_cast<double>(n) * t * b) / static_cast<double>(i - n + 1);
      }
    }
    return result;
  }

  // The antiderivative with constant term 0: coefficient k + 1 is c_k / (k + 1).
  Polynomial<Degree + 1> antiderivative() const {
    Polynomial<Degree + 1> result;
    for (int k = 0; k <= Degree; ++k) result.coefficients[k + 1] = coefficients[k] / static_cast<double>(k + 1);
    return result;
  }

  // The integral from l to u: (u - l) c0 + 0, then (u^(k+1) - l^(k+1)) c_k
  // / (k + 1) for k = 1 .. D, added in this order. (Dividing by 2 or 4 gives
  // the same bits as multiplying by 0.5 or 0.25.) The powers come from
  // repeated multiplication, except that a power equal to the largest
  // finite double (either sign) is not multiplied further, so integrals up
  // to that stand-in for infinity stay finite where the terms cancel.
  double definiteIntegral(double l, double u) const {
    double sum = (u - l) * coefficients[0] + 0.0;
    double upperPower = u;
    double lowerPower = l;
    for (int k = 1; k <= Degree; ++k) {
      upperPower = nextPower(upperPower, u);
      lowerPower = nextPower(lowerPower, l);
      sum += (upperPower - lowerPower) * coefficients[k] / static_cast<double>(k + 1);
    }
    return sum;
  }

 private:
  static double nextPower(double power, double base) {
    constexpr double largest = std::numeric_limits<double>::max();
    if (power == largest || power == -largest) return power;
    return power * base;
  }
};

#endif
