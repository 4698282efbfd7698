// Buffered reading of a model file with the token rules of the C library's formatted input (glibc).
#pragma once

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <fast_float/fast_float.h>
#include <glm/glm.hpp>

#include "common/obj_digits.h"

namespace objscan {

// Character classes of the C locale: isspace, isdigit and isxdigit.
enum : unsigned char { kSpace = 1, kDigit = 2, kHexDigit = 4 };

struct ClassTable {
    unsigned char of[256];
    constexpr ClassTable() : of()
    {
        for (int c : {' ', '\t', '\n', '\v', '\f', '\r'})
            of[c] = kSpace;
        for (int c = '0'; c <= '9'; ++c)
            of[c] = kDigit | kHexDigit;
        for (int c = 'a'; c <= 'f'; ++c)
            of[c] = of[c - 'a' + 'A'] = kHexDigit;
    }
};
inline constexpr ClassTable kClasses{};

inline bool is_space(int c)
{
    return c >= 0 && (kClasses.of[c] & kSpace);
}
inline bool is_digit(int c)
{
    return c >= 0 && (kClasses.of[c] & kDigit);
}
inline bool is_hex_digit(int c)
{
    return c >= 0 && (kClasses.of[c] & kHexDigit);
}
inline bool space_at(const char* p)
{
    return kClasses.of[(unsigned char)*p] & kSpace;
}
inline bool digit_at(const char* p)
{
    return kClasses.of[(unsigned char)*p] & kDigit;
}
inline int lower(int c)
{
    return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c;
}

// How many of the eight bytes of x, from the first, are ASCII digits.
inline int digit_run(uint64_t x)
{
    uint64_t not_digit = not_digit_bits(x);
    return not_digit ? __builtin_ctzll(not_digit) >> 3 : 8;
}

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

// The file seen through one buffer. The bytes p..end are unread; *end is always a NUL, so a scan
// over the buffer stops at end without a bound check and then asks whether the file goes on, and
// eight more zero bytes follow it, so that eight bytes can be loaded at once anywhere up to end.
// Refills keep the byte before p, so one character read with get() can always be put back.
struct Input {
    FILE* file = nullptr;
    std::unique_ptr<char[]> storage; // not cleared: only bytes read from the file are looked at
    char* buf = nullptr;
    char* p = nullptr;
    char* end = nullptr;
    size_t cap = 0;
    bool eof = false;
    std::string token; // characters of a number taken the slow way

    Input(FILE* f, size_t size)
        : file(f), storage(new char[size + 9]), buf(storage.get()), p(buf), end(buf), cap(size)
    {
        std::memset(end, 0, 9);
    }

    void refill()
    {
        char* from = p > buf ? p - 1 : p;
        size_t live = size_t(end - from);
        std::memmove(buf, from, live);
        p = buf + (p - from);
        end = buf + live;
        while (!eof && end < buf + cap) {
            size_t n = fread(end, 1, size_t(buf + cap - end), file);
            end += n;
            if (n == 0)
                eof = true;
        }
        std::memset(end, 0, 9);
    }
    // At least n unread bytes in the buffer, if the file and the buffer have them.
    void want(size_t n)
    {
        if (size_t(end - p) < n && !eof)
            refill();
    }
    int get()
    {
        if (p == end) {
            if (eof)
                return EOF;
            refill();
            if (p == end)
                return EOF;
        }
        return (unsigned char)*p++;
    }
    void unget() { --p; } // only right after a get() that returned a character
};

// Whitespace as a conversion or a blank in a format skips it: any run, line ends included.
inline void skip_space(Input& in)
{
    for (;;) {
        while (space_at(in.p))
            ++in.p;
        if (in.p < in.end || in.eof)
            return;
        in.refill();
        if (in.p == in.end)
            return;
    }
}

// fgets into a 1000-byte buffer: through the next line end, at most 999 bytes, or to the end.
inline void skip_line(Input& in)
{
    size_t left = 999;
    while (left > 0) {
        if (in.p == in.end) {
            if (in.eof)
                return;
            in.refill();
            if (in.p == in.end)
                return;
        }
        size_t n = std::min(left, size_t(in.end - in.p));
        const char* nl = static_cast<const char*>(std::memchr(in.p, '\n', n));
        if (nl != nullptr) {
            in.p = const_cast<char*>(nl) + 1;
            return;
        }
        in.p += n;
        left -= n;
    }
}

// %s: skips whitespace and reads a word of any length. Returns its length (0 at the end of the
// input) and keeps its first 127 bytes, NUL-terminated, in word.
inline size_t read_word(Input& in, char word[128])
{
    skip_space(in);
    size_t n = 0;
    for (;;) {
        // The word's bytes in the buffer, up to whitespace or the buffer's end.
        const char* q = in.p;
        while (q < in.end && !space_at(q))
            ++q;
        size_t run = size_t(q - in.p);
        if (n < 127)
            std::memcpy(word + n, in.p, std::min(run, 127 - n));
        n += run;
        in.p = const_cast<char*>(q);
        if (q < in.end || in.eof)
            break;
        in.refill();
        if (in.p == in.end)
            break;
    }
    word[n < 127 ? n : 127] = '\0';
    return n;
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

// The float nearest to mantissa * 10^exponent, when two doubles can settle it. The mantissa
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

// %f on the shape [+-]digits[.digits][(e|E)[+-]digits] followed by whitespace, all inside the
// buffer, with any number of digits: the characters taken are converted by fast_float. Returns the
// end of the number, or nullptr for anything else.
[[gnu::noinline]] inline const char* decimal_at(const char* q, float& out)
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

// %f on the common shape at q: [+-]digits[.digits][(e|E)[+-]digits] followed by whitespace. Up
// to 7 digits before the point and 7 after it are taken eight bytes at a time and converted by
// exact_float; longer numbers, and values that it cannot settle, go to decimal_at. Returns the end
// of the number, or nullptr for anything else (read_float_slow then decides).
inline const char* float_at(const char* q, float& out)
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
            return decimal_at(start, out);
        m = whole ? digits_value(load8(q), whole) : 0;
    }
    q += whole;
    int exponent = 0, fraction = 0;
    if (*q == '.') {
        ++q;
        uint64_t x = load8(q);
        fraction = digit_run(x);
        if (fraction == 8)
            return decimal_at(start, out);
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
    // the correctly rounded value itself; otherwise two doubles settle it, or decimal_at does.
    if (m <= (uint64_t(1) << 24) && exponent >= -10 && exponent <= 10) {
        float f = exponent < 0 ? float(m) / kPow10Float[-exponent] : float(m) * kPow10Float[exponent];
        out = with_sign(f, negative);
        return q;
    }
    if (!exact_float(m, exponent, negative, out))
        return decimal_at(start, out);
    return q;
}

// %f on the shape that model files are mostly written in, [-]d.ddd (1 to 7 digits after the
// point) followed by whitespace, whose value up to 2^24 / 10^digits a float division settles
// exactly; the end of the number, or float_at's answer for anything else.
inline const char* decimal_or_float_at(const char* q, float& out)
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
    return float_at(q, out);
}

// %f as glibc reads it: the characters it takes into the number, then strtof on them. Returns
// false on the end of the input or a failed conversion (out then keeps its value).
inline bool read_float_slow(Input& in, float& out)
{
    std::string& t = in.token;
    t.clear();
    int c = in.get();
    if (c == EOF)
        return false;
    bool sign = c == '-' || c == '+';
    if (sign) {
        t += char(c);
        c = in.get();
        if (c == EOF)
            return false;
    }
    // "nan", "inf" and "infinity" in any case; a mismatching letter is taken and fails.
    if (lower(c) == 'n' || lower(c) == 'i') {
        const char* word = lower(c) == 'n' ? "nan" : "inf";
        t += char(c);
        for (const char* w = word + 1; *w != '\0'; ++w) {
            c = in.get();
            if (c == EOF || lower(c) != *w)
                return false;
            t += char(c);
        }
        if (word[0] == 'i') {
            c = in.get();
            if (lower(c) == 'i') {
                t += char(c);
                for (const char* w = "nity"; *w != '\0'; ++w) {
                    c = in.get();
                    if (c == EOF || lower(c) != *w)
                        return false;
                    t += char(c);
                }
            } else if (c != EOF) {
                in.unget();
            }
        }
    } else {
        // Digits, one point, and an exponent after a digit with a sign right after its letter;
        // "0x" starts a hexadecimal number with hex digits and a 'p' exponent.
        bool hex = false, got_digit = false, got_dot = false, got_e = false;
        char exp_char = 'e';
        if (c == '0') {
            t += char(c);
            c = in.get();
            if (lower(c) == 'x') {
                t += char(c);
                hex = true;
                exp_char = 'p';
                c = in.get();
            } else {
                got_digit = true;
            }
        }
        for (; c != EOF; c = in.get()) {
            if (is_digit(c) || (hex && !got_e && is_hex_digit(c))) {
                t += char(c);
                got_digit = true;
            } else if (got_e && t.back() == exp_char && (c == '-' || c == '+')) {
                t += char(c);
            } else if (got_digit && !got_e && lower(c) == exp_char) {
                t += exp_char;
                got_e = got_dot = true;
            } else if (!got_dot && c == '.') {
                t += char(c);
                got_dot = true;
            } else {
                in.unget();
                break;
            }
        }
        if (t.size() == size_t(sign) || (hex && t.size() == size_t(sign) + 2))
            return false;
    }
    char* stop;
    float value = std::strtof(t.c_str(), &stop);
    if (stop == t.c_str())
        return false;
    // A NaN keeps the number's sign, as glibc gives it; musl's strtof (on the web) drops it.
    out = std::isnan(value) ? std::copysign(value, t[0] == '-' ? -1.0f : 1.0f) : value;
    return true;
}

inline bool read_float(Input& in, float& out)
{
    skip_space(in);
    in.want(64);
    if (const char* q = float_at(in.p, out)) {
        in.p = const_cast<char*>(q);
        return true;
    }
    return read_float_slow(in, out);
}

// The usual record of n floats in one go at q: blanks, then each number in the common shape, all
// inside the buffer. Returns the end of the last number, or nullptr (v may be written).
inline const char* floats_at(const char* q, float* v, int n)
{
    for (int k = 0; k < n; ++k) {
        while (space_at(q))
            ++q;
        if ((q = decimal_or_float_at(q, v[k])) == nullptr)
            return nullptr;
    }
    return q;
}

// The same from the input, which it passes by when it succeeds and leaves as it was otherwise.
inline bool read_floats_fast(Input& in, float* v, int n)
{
    const char* q = floats_at(in.p, v, n);
    if (q != nullptr)
        in.p = const_cast<char*>(q);
    return q != nullptr;
}

// A face index as %ld reads it, kept as 1..INT_MAX; every other value (0, negative, too large,
// beyond the range of long) becomes 0, which no table accepts. False when no number converts.
inline bool read_index(Input& in, uint32_t& out)
{
    skip_space(in);
    in.want(32);
    // Up to 7 plain digits, read straight from the buffer at once unless it cuts them.
    uint64_t x = load8(in.p);
    int n = digit_run(x);
    if (n > 0 && n < 8 && (in.p + n < in.end || in.eof)) {
        in.p += n;
        out = uint32_t(digits_value(x, n)); // below 10^7, so only 0 is out of range here
        return true;
    }
    uint64_t v = 0;
    // The slow way: a sign, then digits; the character after them is put back.
    int c = in.get();
    if (c == EOF)
        return false;
    bool negative = c == '-';
    if (c == '-' || c == '+')
        c = in.get();
    bool digits = false;
    for (; c != EOF && is_digit(c); c = in.get()) {
        digits = true;
        if (v <= uint64_t(INT_MAX))
            v = v * 10 + uint64_t(c - '0');
    }
    if (c != EOF)
        in.unget();
    if (!digits)
        return false;
    out = !negative && v >= 1 && v <= uint64_t(INT_MAX) ? uint32_t(v) : 0;
    return true;
}

// A literal character of the format: it must come next, with nothing skipped before it.
inline bool read_literal(Input& in, char ch)
{
    if (in.p < in.end && *in.p == ch) {
        ++in.p;
        return true;
    }
    int c = in.get();
    if (c == ch)
        return true;
    if (c != EOF)
        in.unget();
    return false;
}

// One index of 1 to 7 plain digits at q, stored less one (0 becomes UINT32_MAX): the end of it,
// or nullptr.
inline const char* index_at(const char* q, uint32_t& out)
{
    uint64_t x = load8(q);
    int n = digit_run(x);
    if (unsigned(n - 1) >= 7)
        return nullptr;
    out = uint32_t(digits_value(x, n)) - 1; // below 10^7, so only 0 is out of range
    return q + n;
}

// One corner after blanks: three indices joined by single slashes. The end of it, or nullptr.
inline const char* corner_at(const char* q, uint32_t* c)
{
    while (space_at(q))
        ++q;
    if ((q = index_at(q, c[0])) == nullptr || *q != '/')
        return nullptr;
    if ((q = index_at(q + 1, c[1])) == nullptr || *q != '/')
        return nullptr;
    return index_at(q + 1, c[2]);
}

// The usual face with single blanks (" p/t/n p/t/n p/t/n") from the first 64 bytes at once: the
// nine indices are the first nine runs of digits, found together from one mask, so that no index
// waits for the one before it. Returns the byte after the third corner, or nullptr when the face
// is not of that shape (read_face_fast then decides).
inline const char* face_wide_at(const char* q, uint32_t c[9])
{
    if (q[0] != ' ')
        return nullptr;
    // Where each run of digits ends: with one byte between runs, the next starts right after.
    const uint64_t digits = digit_mask64(q), run_ends = ~digits & (digits << 1);
    uint64_t ends = run_ends;
    unsigned e[9];
    for (int k = 0; k < 9; ++k, ends &= ends - 1) {
        if (ends == 0)
            return nullptr;
        e[k] = unsigned(__builtin_ctzll(ends));
    }
    // Bytes 1 to e[8]: no byte that is neither a digit nor right after one (so one byte between
    // runs, and a digit first), no run of eight digits, slashes within corners and blanks between.
    uint64_t face = ((uint64_t(2) << e[8]) - 1) & ~uint64_t(1);
    uint64_t d2 = digits & (digits >> 1), d4 = d2 & (d2 >> 2), eight = d4 & (d4 >> 4);
    bool shape = ((~digits & ~(digits << 1)) & face) == 0 && (eight & face) == 0;
    // The slashes in bytes 1 to e[8] are the ends of the corners' first two indices; the blanks
    // between corners are the ends of their third.
    uint64_t thirds = (uint64_t(1) << e[2]) | (uint64_t(1) << e[5]) | (uint64_t(1) << e[8]);
    shape &= (byte_mask64(q, '/') & face) == (run_ends & face & ~thirds) && q[e[2]] == ' ' && q[e[5]] == ' ';
    if (!shape)
        return nullptr;
    // Each index's digits at the top of a word, then their values less one (below 10^7, so only
    // 0 is out of range).
    uint64_t top[9];
    top[0] = digits_at_top(load8(q + 1), int(e[0] - 1));
    for (int k = 1; k < 9; ++k)
        top[k] = digits_at_top(load8(q + e[k - 1] + 1), int(e[k] - e[k - 1] - 1));
    values_less_one4(top, c);
    values_less_one4(top + 4, c + 4);
    c[8] = uint32_t(top_digits_value(top[8])) - 1;
    return q + e[8];
}

// The usual face in one go: three corners of indices of up to 7 plain digits, all inside the
// buffer, and the rest of the line checked for a fourth corner. The indices are stored less one.
// Returns 1 for a good face, 0 for one with a fourth corner, and -1, with the input as it was,
// when the general rules must decide.
inline int read_face_fast(Input& in, uint32_t c[9])
{
    const char* q = in.end - in.p >= 64 ? face_wide_at(in.p, c) : nullptr;
    if (q == nullptr) {
        q = in.p;
        if ((q = corner_at(q, c)) == nullptr || (q = corner_at(q, c + 3)) == nullptr ||
            (q = corner_at(q, c + 6)) == nullptr)
            return -1;
    }
    while (*q == ' ' || *q == '\t' || *q == '\r' || *q == '\v' || *q == '\f')
        ++q;
    if (q == in.end && !in.eof)
        return -1;
    in.p = const_cast<char*>(q);
    return is_digit((unsigned char)*q) || *q == '+' || *q == '-' ? 0 : 1;
}

// After a face's third corner: true when the same line goes on with another number.
inline bool fourth_corner(Input& in)
{
    for (;;) {
        int c = in.get();
        if (c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f')
            continue;
        if (c == EOF)
            return false;
        in.unget();
        return is_digit(c) || c == '+' || c == '-';
    }
}

} // namespace objscan
