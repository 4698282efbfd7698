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

// The file seen through one buffer. The bytes p..end are unread; *end is always a NUL, so a scan
// over the buffer stops at end without a bound check and then asks whether the file goes on, and
// eight more zero bytes follow it, so that eight bytes can be loaded at once anywhere up to end.
// Eight zero bytes also stand before the buffer, so that the eight bytes ending at any byte of it
// can be loaded. Refills keep the byte before p, so one character read with get() can always be put
// back.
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
        : file(f), storage(new char[8 + size + 9]), buf(storage.get() + 8), p(buf), end(buf), cap(size)
    {
        std::memset(storage.get(), 0, 8 + 9);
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

// Tier d of the map in objloader.cpp, %f as glibc reads it: whitespace skipped, the characters it
// takes into the number, then strtof on them; for every number that the tiers of obj_floats.h leave.
// Returns false on the end of the input or a failed conversion (out then keeps its value).
inline bool tier_d_read_float(Input& in, float& out)
{
    skip_space(in);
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
