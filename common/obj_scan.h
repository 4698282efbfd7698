// Buffered reading of a model file with the token rules of the C library's formatted input (glibc).
#pragma once

#include <cfloat>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <glm/glm.hpp>

namespace objscan {

// Character classes of the C locale: isspace, isdigit and isxdigit.
enum : unsigned char { kSpace = 1, kDigit = 2, kHexDigit = 4 };

struct ClassTable {
  unsigned char of[256];
  constexpr ClassTable() : of() {
    for (int c : {' ', '\t', '\n', '\v', '\f', '\r'}) of[c] = kSpace;
    for (int c = '0'; c <= '9'; ++c) of[c] = kDigit | kHexDigit;
    for (int c = 'a'; c <= 'f'; ++c) of[c] = of[c - 'a' + 'A'] = kHexDigit;
  }
};
inline constexpr ClassTable kClasses{};

inline bool is_space(int c) { return c >= 0 && (kClasses.of[c] & kSpace); }
inline bool is_digit(int c) { return c >= 0 && (kClasses.of[c] & kDigit); }
inline bool is_hex_digit(int c) { return c >= 0 && (kClasses.of[c] & kHexDigit); }
inline bool space_at(const char* p) { return kClasses.of[(unsigned char)*p] & kSpace; }
inline bool digit_at(const char* p) { return kClasses.of[(unsigned char)*p] & kDigit; }
inline int lower(int c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; }

// The file seen through one buffer. The bytes p..end are unread; *end is always a NUL, so a scan
// over the buffer stops at end without a bound check and then asks whether the file goes on.
// Refills keep the byte before p, so one character read with get() can always be put back.
struct Input {
  FILE* file = nullptr;
  std::vector<char> storage;
  char* buf = nullptr;
  char* p = nullptr;
  char* end = nullptr;
  size_t cap = 0;
  bool eof = false;
  std::string token;  // characters of a number taken the slow way

  Input(FILE* f, size_t size) : file(f), storage(size + 1), buf(storage.data()), p(buf), end(buf), cap(size) {
    *end = '\0';
  }

  void refill() {
    char* from = p > buf ? p - 1 : p;
    size_t live = size_t(end - from);
    std::memmove(buf, from, live);
    p = buf + (p - from);
    end = buf + live;
    while (!eof && end < buf + cap) {
      size_t n = fread(end, 1, size_t(buf + cap - end), file);
      end += n;
      if (n == 0) eof = true;
    }
    *end = '\0';
  }
  // At least n unread bytes in the buffer, if the file and the buffer have them.
  void want(size_t n) {
    if (size_t(end - p) < n && !eof) refill();
  }
  int get() {
    if (p == end) {
      if (eof) return EOF;
      refill();
      if (p == end) return EOF;
    }
    return (unsigned char)*p++;
  }
  void unget() { --p; }  // only right after a get() that returned a character
};

// Whitespace as a conversion or a blank in a format skips it: any run, line ends included.
inline void skip_space(Input& in) {
  for (;;) {
    while (space_at(in.p)) ++in.p;
    if (in.p < in.end || in.eof) return;
    in.refill();
    if (in.p == in.end) return;
  }
}

// fgets into a 1000-byte buffer: through the next line end, at most 999 bytes, or to the end.
inline void skip_line(Input& in) {
  size_t left = 999;
  while (left > 0) {
    if (in.p == in.end) {
      if (in.eof) return;
      in.refill();
      if (in.p == in.end) return;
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
inline size_t read_word(Input& in, char word[128]) {
  skip_space(in);
  size_t n = 0;
  int c;
  while ((c = in.get()) != EOF && !is_space(c)) {
    if (n < 127) word[n] = char(c);
    ++n;
  }
  if (c != EOF) in.unget();
  word[n < 127 ? n : 127] = '\0';
  return n;
}

const double kPow10[23] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                           1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// The float nearest to mantissa * 10^exponent, when that can be had exactly without strtof:
// mantissa and the power of ten are exact doubles, so the double product or quotient is
// correctly rounded, and rounding it on to float is too unless it landed exactly on a midpoint
// between two floats (the 29 bits that float drops are then 1000...0).
inline bool exact_float(uint64_t mantissa, int exponent, bool negative, float& out) {
  if (mantissa == 0) {
    out = negative ? -0.0f : 0.0f;
    return true;
  }
  if (mantissa > (uint64_t(1) << 53) || exponent < -22 || exponent > 22) return false;
  double d = exponent < 0 ? double(mantissa) / kPow10[-exponent] : double(mantissa) * kPow10[exponent];
  uint64_t bits;
  std::memcpy(&bits, &d, sizeof bits);
  if ((bits & ((uint64_t(1) << 29) - 1)) == (uint64_t(1) << 28)) return false;
  float f = float(d);
  out = negative ? -f : f;
  return true;
}

// %f on the common shape: [+-]digits[.digits][(e|E)[+-]digits] followed by whitespace, read
// straight from the buffer. Anything else, or a number the buffer cuts, returns false and
// leaves the input as it was for read_float_slow.
inline bool read_float_fast(Input& in, float& out) {
  const char* q = in.p;
  bool negative = *q == '-';
  if (*q == '-' || *q == '+') ++q;
  uint64_t m = 0;
  int significant = 0, exponent = 0;
  const char* first = q;
  for (; digit_at(q); ++q) {
    m = m * 10 + uint64_t(*q - '0');
    significant += m != 0;
  }
  bool digits = q != first;
  if (*q == '.') {
    ++q;
    const char* frac = q;
    for (; digit_at(q); ++q) {
      m = m * 10 + uint64_t(*q - '0');
      significant += m != 0;
    }
    exponent -= int(q - frac);
    digits = digits || q != frac;
  }
  if (!digits || significant > 19) return false;
  // An exponent without digits ("1e", "1e+") is taken into the number but adds nothing.
  if (*q == 'e' || *q == 'E') {
    ++q;
    bool down = *q == '-';
    if (*q == '-' || *q == '+') ++q;
    int e = 0;
    for (; digit_at(q); ++q)
      if (e < 100000) e = e * 10 + (*q - '0');
    exponent += down ? -e : e;
  }
  if (!space_at(q) || !exact_float(m, exponent, negative, out)) return false;
  in.p = const_cast<char*>(q);
  return true;
}

// %f as glibc reads it: the characters it takes into the number, then strtof on them. Returns
// false on the end of the input or a failed conversion (out then keeps its value).
inline bool read_float_slow(Input& in, float& out) {
  std::string& t = in.token;
  t.clear();
  int c = in.get();
  if (c == EOF) return false;
  bool sign = c == '-' || c == '+';
  if (sign) {
    t += char(c);
    c = in.get();
    if (c == EOF) return false;
  }
  // "nan", "inf" and "infinity" in any case; a mismatching letter is taken and fails.
  if (lower(c) == 'n' || lower(c) == 'i') {
    const char* word = lower(c) == 'n' ? "nan" : "inf";
    t += char(c);
    for (const char* w = word + 1; *w != '\0'; ++w) {
      c = in.get();
      if (c == EOF || lower(c) != *w) return false;
      t += char(c);
    }
    if (word[0] == 'i') {
      c = in.get();
      if (lower(c) == 'i') {
        t += char(c);
        for (const char* w = "nity"; *w != '\0'; ++w) {
          c = in.get();
          if (c == EOF || lower(c) != *w) return false;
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
    if (t.size() == size_t(sign) || (hex && t.size() == size_t(sign) + 2)) return false;
  }
  char* stop;
  float value = std::strtof(t.c_str(), &stop);
  if (stop == t.c_str()) return false;
  out = value;
  return true;
}

inline bool read_float(Input& in, float& out) {
  skip_space(in);
  in.want(64);
  return read_float_fast(in, out) || read_float_slow(in, out);
}

// A face index as %ld reads it, kept as 1..INT_MAX; every other value (0, negative, too large,
// beyond the range of long) becomes 0, which no table accepts. False when no number converts.
inline bool read_index(Input& in, uint32_t& out) {
  skip_space(in);
  in.want(32);
  // Plain digits, read straight from the buffer unless it cuts them.
  const char* q = in.p;
  uint64_t v = 0;
  if (digit_at(q)) {
    for (; digit_at(q); ++q)
      if (v <= uint64_t(INT_MAX)) v = v * 10 + uint64_t(*q - '0');
    if (q < in.end || in.eof) {
      in.p = const_cast<char*>(q);
      out = v >= 1 && v <= uint64_t(INT_MAX) ? uint32_t(v) : 0;
      return true;
    }
    v = 0;
  }
  // The slow way: a sign, then digits; the character after them is put back.
  int c = in.get();
  if (c == EOF) return false;
  bool negative = c == '-';
  if (c == '-' || c == '+') c = in.get();
  bool digits = false;
  for (; c != EOF && is_digit(c); c = in.get()) {
    digits = true;
    if (v <= uint64_t(INT_MAX)) v = v * 10 + uint64_t(c - '0');
  }
  if (c != EOF) in.unget();
  if (!digits) return false;
  out = !negative && v >= 1 && v <= uint64_t(INT_MAX) ? uint32_t(v) : 0;
  return true;
}

// A literal character of the format: it must come next, with nothing skipped before it.
inline bool read_literal(Input& in, char ch) {
  if (in.p < in.end && *in.p == ch) {
    ++in.p;
    return true;
  }
  int c = in.get();
  if (c == ch) return true;
  if (c != EOF) in.unget();
  return false;
}

// After a face's third corner: true when the same line goes on with another number.
inline bool fourth_corner(Input& in) {
  for (;;) {
    int c = in.get();
    if (c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f') continue;
    if (c == EOF) return false;
    in.unget();
    return is_digit(c) || c == '+' || c == '-';
  }
}

}  // namespace objscan

// loadOBJ reading through a buffer of buffer_size bytes (at least 2). The tests use tiny buffers
// to put every token across a refill.
bool loadOBJBuffered(const char* path, size_t buffer_size, std::vector<glm::vec4>& out_vertices,
                     std::vector<glm::vec2>& out_uvs, std::vector<glm::vec3>& out_normals);
