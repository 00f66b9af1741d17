// Complex<T>: the library's own complex number, a plain pair (re, im).
//
// Textbook arithmetic on the two parts, with no scaling against overflow and
// no error reporting: every result is the IEEE value of the formula exactly as
// written below, so that results are reproducible bit for bit. Equality is
// exact (no tolerance); a NaN part makes a value unequal to everything.
#pragma once

#include <cmath>
#include <ostream>

#include "matrix/number_format.hpp"

namespace lqr {

template <typename T>
class Complex {
public:
    T re;
    T im;

    constexpr Complex(T real = T(0), T imaginary = T(0)) : re(real), im(imaginary) {}

    constexpr bool operator==(Complex const& b) const { return re == b.re && im == b.im; }
    constexpr bool operator!=(Complex const& b) const { return !(*this == b); }

    constexpr Complex operator+(Complex const& b) const { return Complex(re + b.re, im + b.im); }

    constexpr Complex& operator+=(Complex const& b)
    {
        re += b.re;
        im += b.im;
        return *this;
    }

    constexpr Complex operator*(Complex const& b) const
    {
        return Complex(re * b.re - im * b.im, re * b.im + im * b.re);
    }

    constexpr Complex operator*(T const& s) const { return Complex(re * s, im * s); }

    // Negation is the product with -1, the difference the sum with the negation;
    // under IEEE arithmetic both give the parts of a part-wise subtraction.
    constexpr Complex operator-() const { return *this * T(-1); }
    constexpr Complex operator-(Complex const& b) const { return *this + (-b); }

    // a / b = (1 / b) * a, the reciprocal formed from the conjugate of b and the
    // reciprocal of its squared magnitude. No test for a zero divisor is made:
    // dividing by 0 + 0i yields non-finite parts.
    constexpr Complex operator/(Complex const& b) const
    {
        T const n = b.re * b.re + b.im * b.im;
        T const k = T(1) / n;
        Complex const reciprocal(b.re * k, (-b.im) * k);
        return reciprocal * *this;
    }

    constexpr Complex conjugate() const { return Complex(re, -im); }
    constexpr T squaredMagnitude() const { return re * re + im * im; }
    T magnitude() const { return std::sqrt(squaredMagnitude()); }
};

// |z| without overflow or underflow of its squares (magnitude() squares, as
// the built-in report's solver always has).
inline double modulus(Complex<double> const& z)
{
    return std::hypot(z.re, z.im);
}

// a / b by Smith's method, which scales by b's larger part so that neither
// overflow nor underflow of b's squares spoils it (operator/ divides by the
// squared magnitude itself, as the built-in report's solver always has).
inline Complex<double> smithQuotient(Complex<double> const& a, Complex<double> const& b)
{
    if (std::fabs(b.re) >= std::fabs(b.im)) {
        double const r = b.im / b.re;
        double const d = b.re + b.im * r;
        return Complex<double>((a.re + a.im * r) / d, (a.im - a.re * r) / d);
    }
    double const r = b.re / b.im;
    double const d = b.re * r + b.im;
    return Complex<double>((a.re * r + a.im) / d, (a.im * r - a.re) / d);
}

// Writes "re + imi"; the sign of the imaginary part is not folded into the
// operator, so 1 - 2i is written as "1 + -2i". The parts are written as the
// stream's own double output writes them (matrix/number_format.hpp).
template <typename T>
std::ostream& operator<<(std::ostream& os, Complex<T> const& c)
{
    writeNumber(os, c.re) << " + ";
    return writeNumber(os, c.im) << "i";
}

}  // namespace lqr
