// A decimal number's float read straight from the buffer in its usual shapes, by the tiers a, b and c
// of the map in objloader.cpp, from the cheapest; tier d is tier_d_read_float's (obj_scan.h).
#pragma once

#include <cstdint>
#include <cstring>
#include <system_error>

#include <fast_float/fast_float.h>

#include "common/obj_digits.h"
#include "common/obj_scan.h"

namespace objscan {

const uint64_t kPow10Int[9] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000};

// f with its sign bit flipped when negative: the signs of a model's numbers follow no pattern that
// a branch could predict.
inline float with_sign(float f, bool negative)
{
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    bits ^= uint32_t(negative) << 31;
    std::memcpy(&f, &bits, sizeof bits);
    return f;
}

const double kPow10[23] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                           1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// The powers of ten that a float holds exactly.
const float kPow10Float[11] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f, 1e6f, 1e7f, 1e8f, 1e9f, 1e10f};

const double kNegPow10[23] = {1e-0,  1e-1,  1e-2,  1e-3,  1e-4,  1e-5,  1e-6,  1e-7,
                              1e-8,  1e-9,  1e-10, 1e-11, 1e-12, 1e-13, 1e-14, 1e-15,
                              1e-16, 1e-17, 1e-18, 1e-19, 1e-20, 1e-21, 1e-22};

// The 29 bits that a double loses on its way to float, as a signed distance from the pattern
// 1000...0 that marks a double lying exactly between two floats.
inline int64_t from_midpoint(double d)
{
    uint64_t bits;
    std::memcpy(&bits, &d, sizeof bits);
    return int64_t(bits & ((uint64_t(1) << 29) - 1)) - (int64_t(1) << 28);
}

// Tier b's two doubles: the float nearest to mantissa * 10^exponent, when they can settle it. The mantissa
// and 10^exponent (exponent >= 0) are exact doubles, so their product is correctly rounded, and
// rounding it on to float is too unless it landed exactly on a midpoint between two floats. For
// exponent < 0 the product with the double nearest to 10^exponent is within two units of the last
// place of the true value, which decides the float just as well unless it lies that close to a
// midpoint; then the correctly rounded quotient by 10^-exponent is taken instead.
inline bool exact_float(uint64_t mantissa, int exponent, bool negative, float& out)
{
    if (mantissa == 0) {
        out = negative ? -0.0f : 0.0f;
        return true;
    }
    if (mantissa > (uint64_t(1) << 53) || exponent < -22 || exponent > 22)
        return false;
    double d;
    if (exponent >= 0) {
        d = double(mantissa) * kPow10[exponent];
    } else {
        d = double(mantissa) * kNegPow10[-exponent];
        int64_t off = from_midpoint(d);
        if (off >= -4 && off <= 4)
            d = double(mantissa) / kPow10[-exponent];
    }
    if (from_midpoint(d) == 0)
        return false;
    float f = float(d);
    out = negative ? -f : f;
    return true;
}

// Tier c: %f on the shape [+-]digits[.digits][(e|E)[+-]digits] followed by whitespace, all inside
// the buffer, with any number of digits: the characters taken are converted by fast_float. Returns
// the end of the number, or nullptr for anything else.
[[gnu::noinline]] inline const char* tier_c_float_at(const char* q, float& out)
{
    bool negative = *q == '-';
    if (*q == '-' || *q == '+')
        ++q;
    const char* number = q;
    size_t digits = 0;
    for (; digit_at(q); ++q)
        ++digits;
    if (*q == '.')
        for (++q; digit_at(q); ++q)
            ++digits;
    if (digits == 0)
        return nullptr;
    // An exponent without digits ("1e", "1e+") is taken into the number but adds nothing.
    if (*q == 'e' || *q == 'E') {
        ++q;
        if (*q == '-' || *q == '+')
            ++q;
        while (digit_at(q))
            ++q;
    }
    float f;
    if (!space_at(q) || fast_float::from_chars(number, q, f).ec != std::errc())
        return nullptr;
    out = negative ? -f : f;
    return q;
}

// Tier b: %f on the common shape at q, [+-]digits[.digits][(e|E)[+-]digits] followed by
// whitespace. Up to 7 digits before the point and 7 after it are taken eight bytes at a time and
// converted by one float division or product, else by exact_float; longer numbers, and values that
// these cannot settle, go to tier c. Returns the end of the number, or nullptr for anything else
// (tier d, tier_d_read_float, then decides).
inline const char* tier_b_float_at(const char* q, float& out)
{
    const char* start = q;
    bool negative = *q == '-';
    if (*q == '-' || *q == '+')
        ++q;
    uint64_t m;
    int whole;
    if (digit_at(q) && !digit_at(q + 1)) { // the usual single digit before the point
        m = uint64_t(*q - '0');
        whole = 1;
    } else {
        whole = digit_run(load8(q));
        if (whole == 8)
            return tier_c_float_at(start, out);
        m = whole ? digits_value(load8(q), whole) : 0;
    }
    q += whole;
    int exponent = 0, fraction = 0;
    if (*q == '.') {
        ++q;
        uint64_t x = load8(q);
        fraction = digit_run(x);
        if (fraction == 8)
            return tier_c_float_at(start, out);
        if (fraction)
            m = m * kPow10Int[fraction] + digits_value(x, fraction);
        q += fraction;
        exponent = -fraction;
    }
    if (whole + fraction == 0)
        return nullptr;
    // An exponent without digits ("1e", "1e+") is taken into the number but adds nothing.
    if (*q == 'e' || *q == 'E') {
        ++q;
        bool down = *q == '-';
        if (*q == '-' || *q == '+')
            ++q;
        int e = 0;
        for (; digit_at(q); ++q)
            if (e < 100000)
                e = e * 10 + (*q - '0');
        exponent += down ? -e : e;
    }
    if (!space_at(q))
        return nullptr;
    // Up to 2^24 and with 10^|exponent| exact as a float too, one float division or product is
    // the correctly rounded value itself; otherwise two doubles settle it, or tier c does.
    if (m <= (uint64_t(1) << 24) && exponent >= -10 && exponent <= 10) {
        float f = exponent < 0 ? float(m) / kPow10Float[-exponent] : float(m) * kPow10Float[exponent];
        out = with_sign(f, negative);
        return q;
    }
    if (!exact_float(m, exponent, negative, out))
        return tier_c_float_at(start, out);
    return q;
}

// Tier a: %f on the shape that model files are mostly written in, [-]d.ddd (1 to 7 digits after
// the point) followed by whitespace, whose value up to 2^24 / 10^digits a float division settles
// exactly; the end of the number, or the answer of tier b (and on) for anything else.
inline const char* tier_a_float_at(const char* q, float& out)
{
    bool negative = *q == '-';
    const char* d = q + negative;
    if (digit_at(d) && d[1] == '.') {
        // The bytes after the point for either sign, both loaded before the sign is known.
        uint64_t unsigned_x = load8(q + 2), signed_x = load8(q + 3);
        uint64_t x = negative ? signed_x : unsigned_x;
        int fraction = digit_run(x);
        // Six digits after the point, as printf's %f writes them, in a branch of their own: the
        // processor predicts it, so the next number's start need not wait for the count, and
        // d.dddddd is below 2^24.
        if (fraction == 6 && space_at(d + 8)) {
            uint64_t m = uint64_t(*d - '0') * 1000000 + digits_value(x, 6);
            out = with_sign(float(m) / 1e6f, negative);
            return d + 8;
        }
        const char* e = d + 2 + fraction;
        if (fraction > 0 && space_at(e)) {
            uint64_t m = uint64_t(*d - '0') * kPow10Int[fraction] + digits_value(x, fraction);
            if (m <= (uint64_t(1) << 24)) {
                float f = float(m) / kPow10Float[fraction];
                out = with_sign(f, negative);
                return e;
            }
        }
    }
    return tier_b_float_at(q, out);
}
} // namespace objscan
