// The usual record shapes read whole from the buffer: a vertex record's numbers from the masks of its
// line, a face's nine indices from the layout of the face before it or from the masks of its bytes.
#pragma once

#include <cstdint>
#include <cstring>

#include "common/obj_digits.h"
#include "common/obj_floats.h"
#include "common/obj_scan.h"

namespace objscan {

// The usual record of n floats in one go at q, a number at a time: blanks, then each number by the
// float tiers, all inside the buffer. Returns the end of the last number, or nullptr (v may be
// written).
inline const char* floats_at(const char* q, float* v, int n)
{
    for (int k = 0; k < n; ++k) {
        while (space_at(q))
            ++q;
        if ((q = tier_a_float_at(q, v[k])) == nullptr)
            return nullptr;
    }
    return q;
}

// The top w bytes of a word (w from 1 to 7).
const uint64_t kTopBytes[8] = {0,
                               0xFF00000000000000u,
                               0xFFFF000000000000u,
                               0xFFFFFF0000000000u,
                               0xFFFFFFFF00000000u,
                               0xFFFFFFFFFF000000u,
                               0xFFFFFFFFFFFF0000u,
                               0xFFFFFFFFFFFFFF00u};

// One number of a vertex line at q, [-]digits.digits from its first byte s (its sign, if any) to
// its last byte e, with its point at p, followed by a blank or the line end. Up to eight digits are
// merged in one word: the whole part from the eight bytes before the point, the fraction from the
// eight after it, each shifted into place. Up to 2^24 one float division is the correctly rounded
// value; above it one double division is too, unless it lands on a midpoint between two floats.
// Those and longer numbers go to the tiers, which give the same float.
inline bool line_number_at(const char* q, unsigned s, unsigned p, unsigned e, bool negative, float& out)
{
    const unsigned whole = p - s - unsigned(negative), fraction = e - p;
    if (whole + fraction <= 8) {
        const uint64_t ints = load8(q + p - 8) & kTopBytes[whole];
        const uint64_t fractions = load8(q + p + 1) << (64 - 8 * fraction);
        const uint64_t m = top_digits_value(((ints >> (8 * fraction)) | fractions) & 0x0F0F0F0F0F0F0F0Fu);
        if (m <= (uint64_t(1) << 24)) {
            out = with_sign(float(m) / kPow10Float[fraction], negative);
            return true;
        }
        const double d = double(m) / kPow10[fraction];
        if (from_midpoint(d) != 0) {
            out = with_sign(float(d), negative);
            return true;
        }
    }
    return tier_a_float_at(q + s, out) == q + e + 1;
}

// The first digit of a whole line's next number, whose blank stands at q[at], its sign set as bit k
// of negatives; nullptr when no blank stands there.
inline const char* number_after_blank(const char* q, unsigned at, int k, unsigned& negatives)
{
    if (q[at] != ' ')
        return nullptr;
    const bool negative = q[at + 1] == '-';
    negatives |= unsigned(negative) << k;
    return q + at + 1 + unsigned(negative);
}

// The '\n' of the line end ("\n" or "\r\n") at p, or nullptr when none is there.
inline const char* line_end_at(const char* p)
{
    if (*p == '\n')
        return p;
    return p[0] == '\r' && p[1] == '\n' ? p + 1 : nullptr;
}

// Tier a on a whole line: the n numbers of a vertex record at q, the blank after its keyword, when
// each is [-]d.ddd after one blank, one digit before the point and `places` (1 to 6) after it, and the
// last is followed by the line end ("\n" or "\r\n"). The numbers are found from their signs, then
// checked, merged and divided together (short_quotients4), each by one float division, exact below
// 2^24; each made negative where it has a sign, and turned over too where bit k of `flips` is set.
// Returns the line's '\n', or nullptr when the line is not of that shape.
template <int n, unsigned places>
[[gnu::always_inline]] inline const char* short_line_at(const char* q, unsigned flips, float* v)
{
    const char* d[n];
    unsigned negatives = 0;
    unsigned at = 0; // the blank before the next number
    for (int k = 0; k < n; ++k) {
        if ((d[k] = number_after_blank(q, at, k, negatives)) == nullptr)
            return nullptr;
        at = unsigned(d[k] - q) + 2 + places;
    }
    const char* end = line_end_at(q + at);
    if (end == nullptr || !short_quotients4<places, n>(d, negatives ^ flips, kPow10Float[places], v))
        return nullptr;
    return end;
}

// Tiers a and b on a whole line: the n numbers of a vertex record at q, the blank after its keyword,
// when each is [-]digits.digits after one blank, with `places` digits after the point (1 to 6) and up
// to 8 digits in all, and the last is followed by the line end ("\n" or "\r\n"): the digits before
// the point counted in their word and merged with those after it, the numbers above 2^24 divided as
// doubles (quotients4_wide); turned over where bit k of `flips` is set. Returns the line's '\n', or
// nullptr when the line is not of that shape or a number needs the tiers after.
template <int n, unsigned places>
[[gnu::always_inline]] inline const char* places_line_with(const char* q, unsigned flips, float* v)
{
    uint64_t top[4] = {0, 0, 0, 0};
    unsigned negatives = 0;
    unsigned at = 0; // the blank before the next number
    for (int k = 0; k < n; ++k) {
        const char* d = number_after_blank(q, at, k, negatives);
        if (d == nullptr)
            return nullptr;
        const uint64_t x = load8(d);
        const unsigned whole = unsigned(digit_run(x));
        if (whole - 1 >= 8 - places || d[whole] != '.')
            return nullptr;
        const uint64_t y = load8(d + whole + 1) - 0x3030303030303030u;
        if (((y | (y + 0x7676767676767676u)) & (0x8080808080808080u >> (8 * (8 - places)))) != 0)
            return nullptr;
        const uint64_t ints = (x & 0x0F0F0F0F0F0F0F0Fu) << (64 - 8 * whole);
        top[k] = (ints >> (8 * places)) | (y << (64 - 8 * places));
        at = unsigned(d - q) + 1 + whole + places;
    }
    const char* end = line_end_at(q + at);
    if (end == nullptr)
        return nullptr;
    float f[4];
    if (!quotients4_wide(top, negatives ^ flips, kPow10Float[places], kPow10[places], f))
        return nullptr;
    std::memcpy(v, f, n * sizeof(float));
    return end;
}

// The n numbers of a vertex record at q, the blank after its keyword, in the usual shape: each
// number [-]digits.digits after blanks (' '), the last one followed by blanks and the line end ("\n"
// or "\r\n"), the whole line within 64 bytes. The bytes are classified 32 at a time (line_masks32),
// and the numbers' starts, points and last bytes taken from the masks, so that no number waits for
// the one before it. Returns the line's '\n', or nullptr when the line is not of that shape (v may
// be written); 72 bytes from q must be readable.
template <int n> const char* vertex_line_at(const char* q, float* v)
{
    // The line end: the first byte neither blank nor of a number, in the first 32 bytes or the 64.
    const LineMasks low = line_masks32(q);
    uint64_t number = low.number, blank = low.blank, point = low.point, minus = low.minus;
    uint64_t other = ~(number | blank) & 0xFFFFFFFFu;
    if (other == 0) {
        const LineMasks high = line_masks32(q + 32);
        number |= uint64_t(high.number) << 32;
        blank |= uint64_t(high.blank) << 32;
        point |= uint64_t(high.point) << 32;
        minus |= uint64_t(high.minus) << 32;
        if ((other = ~(number | blank)) == 0)
            return nullptr;
    }
    const unsigned end = unsigned(__builtin_ctzll(other));
    const char* line_end = line_end_at(q + end);
    if (line_end == nullptr)
        return nullptr;

    // The numbers: runs of number bytes, a sign only first, one point inside each.
    const uint64_t span = (uint64_t(1) << end) - 1;
    number &= span;
    point &= span;
    uint64_t starts = number & ~(number << 1), lasts = number & ~(number >> 1);
    if ((minus & span & ~starts) != 0)
        return nullptr;
    for (int k = 0; k < n; ++k) {
        if (starts == 0 || point == 0)
            return nullptr;
        const unsigned s = unsigned(__builtin_ctzll(starts)), p = unsigned(__builtin_ctzll(point)),
                       e = unsigned(__builtin_ctzll(lasts));
        starts &= starts - 1;
        point &= point - 1;
        lasts &= lasts - 1;
        const bool negative = (minus >> s) & 1;
        if (s + unsigned(negative) >= p || p >= e || !line_number_at(q, s, p, e, negative, v[k]))
            return nullptr;
    }
    return (starts | point) == 0 ? line_end : nullptr;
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

// Where the nine indices of a face line lie, as learnt from the face before: over the 64 bytes from
// the blank after "f", the digits up to the line end, the separators (the blanks, slashes and line
// end, as bytes at their places), the byte after each index and its digits' place in the eight
// bytes before that. Nothing matches it until a face has been learnt.
struct FaceLayout {
    uint64_t digits = 1, span = 1, separators = 0; // a digit at byte 0, where a face has its blank
    char bytes[64] = {};
    unsigned ends[9] = {0, 0, 0, 0, 0, 0, 0, 0, 0};
    uint64_t tops[9] = {0, 0, 0, 0, 0, 0, 0, 0, 0};
    unsigned line_end = 0; // the place of the line's '\n'
};

// The values less one of the indices whose digits stand at the top of the nine words.
inline void indices_from_tops(const uint64_t top[9], uint32_t c[9])
{
    values_less_one4(top, c);
    values_less_one4(top + 4, c + 4);
    c[8] = uint32_t(top_digits_value(top[8])) - 1;
}

// The usual face with single blanks (" p/t/n p/t/n p/t/n") from the first 64 bytes at once: the
// nine indices are the first nine runs of digits, found together from one mask, so that no index
// waits for the one before it. Returns the byte after the third corner, or nullptr when the face
// is not of that shape (read_face_fast then decides). A face ended right there by "\n" or "\r\n"
// is learnt into `learn`, when given.
inline const char* face_wide_at(const char* q, uint32_t c[9], FaceLayout* learn = nullptr)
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
    const uint64_t slashes = byte_mask64(q, '/');
    shape &= (slashes & face) == (run_ends & face & ~thirds) && q[e[2]] == ' ' && q[e[5]] == ' ';
    if (!shape)
        return nullptr;
    // Each index's digits at the top of a word, from the eight bytes that end with it.
    uint64_t top[9];
    for (int k = 0; k < 9; ++k) {
        const unsigned digits_of_k = e[k] - (k == 0 ? 1 : e[k - 1] + 1);
        top[k] = load8(q + e[k] - 8) & 0x0F0F0F0F0F0F0F0Fu & kTopBytes[digits_of_k];
    }
    indices_from_tops(top, c);

    // The layout, for the faces after it, when the line ends within the 64 bytes.
    const unsigned line_end = e[8] + unsigned(q[e[8]] == '\r');
    if (learn != nullptr && line_end < 64 && q[line_end] == '\n') {
        learn->span = (uint64_t(2) << line_end) - 1;
        learn->digits = digits & learn->span;
        learn->separators = learn->span & ~learn->digits;
        std::memcpy(learn->bytes, q, sizeof learn->bytes); // only the separators' places are compared
        learn->line_end = line_end;
        for (int k = 0; k < 9; ++k) {
            learn->ends[k] = e[k];
            learn->tops[k] = 0x0F0F0F0F0F0F0F0Fu & kTopBytes[e[k] - (k == 0 ? 1 : e[k - 1] + 1)];
        }
    }
    return q + e[8];
}

// A face line at q, the blank after "f", whose indices have the digits of the face before it
// (layout): its digits are those of the layout up to the line end and every other byte the layout's
// separator at that place, and each index is taken from the eight bytes that end with it. Else the
// face is read by its masks and learnt. Returns the line's '\n', or nullptr when the line is no usual face;
// 72 bytes from q must be readable.
inline const char* face_line_at(const char* q, uint32_t c[9], FaceLayout& layout)
{
    const DigitsAndSame m = digits_and_same64(q, layout.bytes);
    if (((m.digits ^ layout.digits) & layout.span) == 0 &&
        (m.same & layout.separators) == layout.separators) {
        uint64_t top[9];
        for (int k = 0; k < 9; ++k)
            top[k] = load8(q + layout.ends[k] - 8) & layout.tops[k];
        indices_from_tops(top, c);
        return q + layout.line_end;
    }
    const char* after = face_wide_at(q, c, &layout);
    return after == nullptr ? nullptr : line_end_at(after);
}

} // namespace objscan
