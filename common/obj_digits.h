// Which of 64 bytes are ASCII digits, or one given byte, as one bit each: SSE2 on x86-64, NEON on
// arm64, words elsewhere.
#pragma once

#include <cstdint>
#include <cstring>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define OBJ_DIGITS_SSE2 1
#elif defined(__aarch64__) && defined(__ARM_NEON) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
#include <arm_neon.h>
#define OBJ_DIGITS_NEON 1
#endif

namespace objscan {

// Eight (load8) or four (load4) bytes from q as one word, the first byte lowest.
template <typename Word> Word load_word(const char* q)
{
    Word x;
    std::memcpy(&x, q, sizeof x);
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    if constexpr (sizeof x == 8)
        x = __builtin_bswap64(x);
    else
        x = __builtin_bswap32(x);
#endif
    return x;
}
inline uint64_t load8(const char* q)
{
    return load_word<uint64_t>(q);
}
inline uint32_t load4(const char* q)
{
    return load_word<uint32_t>(q);
}

// The high bit of each byte of x that is not an ASCII digit. A byte y = b ^ '0' is a digit when
// y < 10: y + 0x76 then stays below 0x80 (done on 7 bits so no carry crosses bytes).
inline uint64_t not_digit_bits(uint64_t x)
{
    uint64_t y = x ^ 0x3030303030303030u;
    return (((y & 0x7F7F7F7F7F7F7F7Fu) + 0x7676767676767676u) | y) & 0x8080808080808080u;
}

// How many of the eight bytes of x, from the first, are ASCII digits.
inline int digit_run(uint64_t x)
{
    uint64_t not_digit = not_digit_bits(x);
    return not_digit ? __builtin_ctzll(not_digit) >> 3 : 8;
}

// The eight high bits of a word's bytes gathered into one byte, the first byte lowest: a
// multiplication whose partial products never meet.
inline uint64_t gather_high_bits(uint64_t flags)
{
    return (flags >> 7) * 0x0102040810204080u >> 56;
}

// Bit i set when byte i of the 64 from q is an ASCII digit, eight bytes at a time. Every system
// can use it; the vector forms below must give the same bits.
inline uint64_t digit_mask64_words(const char* q)
{
    uint64_t mask = 0;
    for (int w = 0; w < 8; ++w)
        mask |= gather_high_bits(~not_digit_bits(load8(q + 8 * w)) & 0x8080808080808080u) << (8 * w);
    return mask;
}

// The high bit of each byte of x that equals c: a byte of y = x ^ c is zero when adding 0x7F to its
// low seven bits leaves its high bit clear and it had none.
inline uint64_t equal_bits(uint64_t x, char c)
{
    uint64_t y = x ^ (0x0101010101010101u * (unsigned char)c);
    return ~(((y & 0x7F7F7F7F7F7F7F7Fu) + 0x7F7F7F7F7F7F7F7Fu) | y) & 0x8080808080808080u;
}

// Bit i set when byte i of the 64 from q is c, eight bytes at a time.
inline uint64_t byte_mask64_words(const char* q, char c)
{
    uint64_t mask = 0;
    for (int w = 0; w < 8; ++w)
        mask |= gather_high_bits(equal_bits(load8(q + 8 * w), c)) << (8 * w);
    return mask;
}

#if defined(OBJ_DIGITS_SSE2)
// 0xFF in each byte of x that is an ASCII digit: a digit plus 0x80 - '0' lands on the ten lowest
// signed bytes, which one signed compare finds.
inline __m128i digit_bytes(__m128i x)
{
    return _mm_cmplt_epi8(_mm_add_epi8(x, _mm_set1_epi8(char(0x80 - '0'))), _mm_set1_epi8(char(-128 + 10)));
}
#endif

#if defined(OBJ_DIGITS_NEON)
// The first bit of each byte of four vectors of flags gathered into 64 bits, in order: each byte
// keeps its bit of its group of eight, and three rounds of pairwise sums gather the bits of each
// eight bytes into one.
inline uint64_t gather_flags(const uint8x16_t f[4])
{
    static const uint8_t kBit[16] = {1, 2, 4, 8, 16, 32, 64, 128, 1, 2, 4, 8, 16, 32, 64, 128};
    const uint8x16_t bit = vld1q_u8(kBit);
    uint8x16_t s = vpaddq_u8(vpaddq_u8(vandq_u8(f[0], bit), vandq_u8(f[1], bit)),
                             vpaddq_u8(vandq_u8(f[2], bit), vandq_u8(f[3], bit)));
    s = vpaddq_u8(s, s);
    return vgetq_lane_u64(vreinterpretq_u64_u8(s), 0);
}
#endif

// The same bits, sixteen bytes at a time where the processor has vectors for it.
inline uint64_t digit_mask64(const char* q)
{
#if defined(OBJ_DIGITS_SSE2)
    uint64_t mask = 0;
    for (int k = 0; k < 4; ++k) {
        __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q + 16 * k));
        mask |= uint64_t(uint32_t(_mm_movemask_epi8(digit_bytes(x)))) << (16 * k);
    }
    return mask;
#elif defined(OBJ_DIGITS_NEON)
    const uint8x16_t zero = vdupq_n_u8('0'), nine = vdupq_n_u8(9);
    uint8x16_t f[4];
    for (int k = 0; k < 4; ++k)
        f[k] = vcleq_u8(vsubq_u8(vld1q_u8(reinterpret_cast<const uint8_t*>(q + 16 * k)), zero), nine);
    return gather_flags(f);
#else
    return digit_mask64_words(q);
#endif
}

inline uint64_t byte_mask64(const char* q, char c)
{
#if defined(OBJ_DIGITS_SSE2)
    const __m128i wanted = _mm_set1_epi8(c);
    uint64_t mask = 0;
    for (int k = 0; k < 4; ++k) {
        __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q + 16 * k));
        mask |= uint64_t(uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(x, wanted)))) << (16 * k);
    }
    return mask;
#elif defined(OBJ_DIGITS_NEON)
    const uint8x16_t wanted = vdupq_n_u8((unsigned char)c);
    uint8x16_t f[4];
    for (int k = 0; k < 4; ++k)
        f[k] = vceqq_u8(vld1q_u8(reinterpret_cast<const uint8_t*>(q + 16 * k)), wanted);
    return gather_flags(f);
#else
    return byte_mask64_words(q, c);
#endif
}

// Which of 64 bytes from q are ASCII digits, and which equal the byte at the same place of the 64
// from t, one bit each, the first byte lowest.
struct DigitsAndSame {
    uint64_t digits, same;
};

// DigitsAndSame eight bytes at a time; the vector forms below must give the same bits.
inline DigitsAndSame digits_and_same64_words(const char* q, const char* t)
{
    DigitsAndSame m = {digit_mask64_words(q), 0};
    for (int w = 0; w < 8; ++w)
        m.same |= gather_high_bits(equal_bits(load8(q + 8 * w) ^ load8(t + 8 * w), '\0')) << (8 * w);
    return m;
}

// The same, sixteen bytes at a time where the processor has vectors for it.
inline DigitsAndSame digits_and_same64(const char* q, const char* t)
{
#if defined(OBJ_DIGITS_SSE2)
    DigitsAndSame m = {0, 0};
    for (int k = 0; k < 4; ++k) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q + 16 * k));
        const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t + 16 * k));
        m.digits |= uint64_t(uint32_t(_mm_movemask_epi8(digit_bytes(x)))) << (16 * k);
        m.same |= uint64_t(uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(x, y)))) << (16 * k);
    }
    return m;
#elif defined(OBJ_DIGITS_NEON)
    const uint8x16_t zero = vdupq_n_u8('0'), nine = vdupq_n_u8(9);
    uint8x16_t d[4], e[4];
    for (int k = 0; k < 4; ++k) {
        const uint8x16_t x = vld1q_u8(reinterpret_cast<const uint8_t*>(q + 16 * k));
        d[k] = vcleq_u8(vsubq_u8(x, zero), nine);
        e[k] = vceqq_u8(x, vld1q_u8(reinterpret_cast<const uint8_t*>(t + 16 * k)));
    }
    return {gather_flags(d), gather_flags(e)};
#else
    return digits_and_same64_words(q, t);
#endif
}

// The bytes of a vertex record's numbers in 32 bytes, one bit each, the first byte lowest: bytes of a
// number (digits, points and minus signs), blanks (' ' alone), points and minus signs.
struct LineMasks {
    uint32_t number, blank, point, minus;
};

// LineMasks of the 32 bytes from q, eight bytes at a time; the vector forms below give the same bits.
inline LineMasks line_masks32_words(const char* q)
{
    LineMasks m = {0, 0, 0, 0};
    for (int w = 0; w < 4; ++w) {
        const uint64_t x = load8(q + 8 * w);
        const uint64_t point = equal_bits(x, '.'), minus = equal_bits(x, '-');
        const uint64_t digit = ~not_digit_bits(x) & 0x8080808080808080u;
        m.number |= uint32_t(gather_high_bits(digit | point | minus) << (8 * w));
        m.blank |= uint32_t(gather_high_bits(equal_bits(x, ' ')) << (8 * w));
        m.point |= uint32_t(gather_high_bits(point) << (8 * w));
        m.minus |= uint32_t(gather_high_bits(minus) << (8 * w));
    }
    return m;
}

#if defined(OBJ_DIGITS_NEON)
// The first bit of each byte of two vectors of flags gathered into 32 bits, in order.
inline uint32_t gather_flags2(uint8x16_t f0, uint8x16_t f1)
{
    static const uint8_t kBit[16] = {1, 2, 4, 8, 16, 32, 64, 128, 1, 2, 4, 8, 16, 32, 64, 128};
    const uint8x16_t bit = vld1q_u8(kBit);
    uint8x16_t s = vpaddq_u8(vandq_u8(f0, bit), vandq_u8(f1, bit));
    s = vpaddq_u8(s, s);
    s = vpaddq_u8(s, s);
    return vgetq_lane_u32(vreinterpretq_u32_u8(s), 0);
}
#endif

// LineMasks of the 32 bytes from q, sixteen bytes at a time where the processor has vectors for it.
inline LineMasks line_masks32(const char* q)
{
#if defined(OBJ_DIGITS_SSE2)
    const __m128i point = _mm_set1_epi8('.'), minus = _mm_set1_epi8('-'), blank = _mm_set1_epi8(' ');
    LineMasks m = {0, 0, 0, 0};
    for (int k = 0; k < 2; ++k) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q + 16 * k));
        const __m128i p = _mm_cmpeq_epi8(x, point), n = _mm_cmpeq_epi8(x, minus);
        m.number |= uint32_t(_mm_movemask_epi8(_mm_or_si128(digit_bytes(x), _mm_or_si128(p, n)))) << (16 * k);
        m.blank |= uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(x, blank))) << (16 * k);
        m.point |= uint32_t(_mm_movemask_epi8(p)) << (16 * k);
        m.minus |= uint32_t(_mm_movemask_epi8(n)) << (16 * k);
    }
    return m;
#elif defined(OBJ_DIGITS_NEON)
    const uint8x16_t zero = vdupq_n_u8('0'), nine = vdupq_n_u8(9);
    const uint8x16_t x0 = vld1q_u8(reinterpret_cast<const uint8_t*>(q));
    const uint8x16_t x1 = vld1q_u8(reinterpret_cast<const uint8_t*>(q + 16));
    const uint8x16_t p0 = vceqq_u8(x0, vdupq_n_u8('.')), p1 = vceqq_u8(x1, vdupq_n_u8('.'));
    const uint8x16_t n0 = vceqq_u8(x0, vdupq_n_u8('-')), n1 = vceqq_u8(x1, vdupq_n_u8('-'));
    const uint8x16_t d0 = vcleq_u8(vsubq_u8(x0, zero), nine), d1 = vcleq_u8(vsubq_u8(x1, zero), nine);
    LineMasks m;
    m.number = gather_flags2(vorrq_u8(d0, vorrq_u8(p0, n0)), vorrq_u8(d1, vorrq_u8(p1, n1)));
    m.blank = gather_flags2(vceqq_u8(x0, vdupq_n_u8(' ')), vceqq_u8(x1, vdupq_n_u8(' ')));
    m.point = gather_flags2(p0, p1);
    m.minus = gather_flags2(n0, n1);
    return m;
#else
    return line_masks32_words(q);
#endif
}

// The first n (1 to 8) bytes of x, all digits, as their values moved to the top of the word, so
// that the bytes before them read as leading zeros.
inline uint64_t digits_at_top(uint64_t x, int n)
{
    return (x & 0x0F0F0F0F0F0F0F0Fu) << (64 - 8 * n);
}

// The number that digits_at_top's word holds: pairs, quads and halves merged.
inline uint64_t top_digits_value(uint64_t y)
{
    y = (y * 10 + (y >> 8)) & 0x00FF00FF00FF00FFu;
    y = (y * 100 + (y >> 16)) & 0x0000FFFF0000FFFFu;
    return (y * 10000 + (y >> 32)) & 0xFFFFFFFFu;
}

// The value of the first n (1 to 8) bytes of x, all digits.
inline uint64_t digits_value(uint64_t x, int n)
{
    return top_digits_value(digits_at_top(x, n));
}

#if defined(OBJ_DIGITS_SSE2)
// Four numbers of eight digit values each (a: the first two, b: the last two, eight bytes each) as
// four 32-bit lanes: bytes widened to 16 bits, then pairs, quads and halves by multiply-adds of 16-bit
// lanes with the weights of each step (digits: 10 and 1, 100 and 1, 10000 and 1), whose sums all fit
// their lanes; a weight of 0 leaves a byte out.
[[gnu::always_inline]] inline __m128i merged4(__m128i a, __m128i b, __m128i pair_weights,
                                              __m128i quad_weights, __m128i half_weights)
{
    const __m128i zero = _mm_setzero_si128();
    __m128i pairs0 = _mm_madd_epi16(_mm_unpacklo_epi8(a, zero), pair_weights);
    __m128i pairs1 = _mm_madd_epi16(_mm_unpackhi_epi8(a, zero), pair_weights);
    __m128i pairs2 = _mm_madd_epi16(_mm_unpacklo_epi8(b, zero), pair_weights);
    __m128i pairs3 = _mm_madd_epi16(_mm_unpackhi_epi8(b, zero), pair_weights);
    __m128i quads01 = _mm_madd_epi16(_mm_packs_epi32(pairs0, pairs1), quad_weights);
    __m128i quads23 = _mm_madd_epi16(_mm_packs_epi32(pairs2, pairs3), quad_weights);
    return _mm_madd_epi16(_mm_packs_epi32(quads01, quads23), half_weights);
}

// The numbers of four digits_at_top words as four 32-bit lanes.
[[gnu::always_inline]] inline __m128i values4(const uint64_t top[4])
{
    return merged4(_mm_set_epi64x(int64_t(top[1]), int64_t(top[0])),
                   _mm_set_epi64x(int64_t(top[3]), int64_t(top[2])), _mm_set1_epi32(0x0001000A),
                   _mm_set1_epi32(0x00010064), _mm_set1_epi32(0x00012710));
}
#elif defined(OBJ_DIGITS_NEON)
// Two numbers of eight digit values each (eight bytes each) as two 64-bit lanes: pairs, quads and
// halves by products with the weights of each step (digits: 10 and 1, 100 and 1, 10000 and 1) and
// sums of neighbouring lanes of twice the width; a weight of 0 leaves a byte out.
[[gnu::always_inline]] inline uint64x2_t merged2(uint8x16_t digits, uint8x16_t pair_weights,
                                                 uint16x8_t quad_weights, uint32x4_t half_weights)
{
    const uint16x8_t pairs = vpaddlq_u8(vmulq_u8(digits, pair_weights));
    const uint32x4_t quads = vpaddlq_u16(vmulq_u16(pairs, quad_weights));
    return vpaddlq_u32(vmulq_u32(quads, half_weights));
}

// The numbers of four digits_at_top words as four 32-bit lanes.
[[gnu::always_inline]] inline uint32x4_t values4(const uint64_t top[4])
{
    static const uint8_t kTens[16] = {10, 1, 10, 1, 10, 1, 10, 1, 10, 1, 10, 1, 10, 1, 10, 1};
    static const uint16_t kHundreds[8] = {100, 1, 100, 1, 100, 1, 100, 1};
    static const uint32_t kTenThousands[4] = {10000, 1, 10000, 1};
    const uint8x16_t tens = vld1q_u8(kTens);
    const uint16x8_t hundreds = vld1q_u16(kHundreds);
    const uint32x4_t ten_thousands = vld1q_u32(kTenThousands);
    const uint64x2_t low = merged2(vreinterpretq_u8_u64(vld1q_u64(top)), tens, hundreds, ten_thousands);
    const uint64x2_t high = merged2(vreinterpretq_u8_u64(vld1q_u64(top + 2)), tens, hundreds, ten_thousands);
    return vcombine_u32(vmovn_u64(low), vmovn_u64(high));
}
#endif

// The numbers of four digits_at_top words, each less one, into out, merged together where the
// processor has vectors for it.
inline void values_less_one4(const uint64_t top[4], uint32_t out[4])
{
#if defined(OBJ_DIGITS_SSE2)
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_sub_epi32(values4(top), _mm_set1_epi32(1)));
#elif defined(OBJ_DIGITS_NEON)
    vst1q_u32(out, vsubq_u32(values4(top), vdupq_n_u32(1)));
#else
    for (int k = 0; k < 4; ++k)
        out[k] = uint32_t(top_digits_value(top[k])) - 1;
#endif
}

// True when each of nine indices is below its bound, one at a time. Every system can use it; the
// vector form below must give the same answer.
inline bool below9_words(const uint32_t c[9], const uint32_t bound[9])
{
    bool all = true;
    for (int k = 0; k < 9; ++k)
        all &= c[k] < bound[k];
    return all;
}

// The same, four at a time where the processor has vectors for it (SSE2 has signed compares only:
// of the values moved by 2^31).
inline bool below9(const uint32_t c[9], const uint32_t bound[9])
{
#if defined(OBJ_DIGITS_SSE2)
    const __m128i flip = _mm_set1_epi32(int(0x80000000u));
    auto at = [&](const uint32_t* p) {
        return _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), flip);
    };
    const __m128i below =
        _mm_and_si128(_mm_cmpgt_epi32(at(bound), at(c)), _mm_cmpgt_epi32(at(bound + 4), at(c + 4)));
    return _mm_movemask_epi8(below) == 0xFFFF && c[8] < bound[8];
#elif defined(OBJ_DIGITS_NEON)
    const uint32x4_t below = vandq_u32(vcltq_u32(vld1q_u32(c), vld1q_u32(bound)),
                                       vcltq_u32(vld1q_u32(c + 4), vld1q_u32(bound + 4)));
    return vminvq_u32(below) != 0 && c[8] < bound[8];
#else
    return below9_words(c, bound);
#endif
}

// The sign bits of four floats, bit k of the index giving float k's: the sign flips of quotients4.
struct SignBits {
    uint32_t of[16][4];
    constexpr SignBits() : of()
    {
        for (int m = 0; m < 16; ++m)
            for (int k = 0; k < 4; ++k)
                of[m][k] = uint32_t((m >> k) & 1) << 31;
    }
};
inline constexpr SignBits kSignBits{};

// Four floats of digits_at_top words, each value (below 2^24, so exact as a float) divided by the
// divisor and made negative where bit k of negatives is set: one float division of each, the
// correctly rounded quotient when the divisor is exact too. One at a time: every system can use it,
// and the vector form below must give the same bits.
inline void quotients4_words(const uint64_t top[4], unsigned negatives, float divisor, float out[4])
{
    for (int k = 0; k < 4; ++k) {
        uint32_t bits;
        const float f = float(top_digits_value(top[k])) / divisor;
        std::memcpy(&bits, &f, sizeof bits);
        bits ^= kSignBits.of[negatives][k];
        std::memcpy(&out[k], &bits, sizeof bits);
    }
}

// The same, the four merged and divided together where the processor has vectors for it.
[[gnu::always_inline]] inline void quotients4(const uint64_t top[4], unsigned negatives, float divisor,
                                              float out[4])
{
#if defined(OBJ_DIGITS_SSE2)
    const __m128 q = _mm_div_ps(_mm_cvtepi32_ps(values4(top)), _mm_set1_ps(divisor));
    const __m128 s =
        _mm_castsi128_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(kSignBits.of[negatives])));
    _mm_storeu_ps(out, _mm_xor_ps(q, s));
#elif defined(OBJ_DIGITS_NEON)
    const float32x4_t q = vdivq_f32(vcvtq_f32_u32(values4(top)), vdupq_n_f32(divisor));
    const uint32x4_t s = vld1q_u32(kSignBits.of[negatives]);
    vst1q_f32(out, vreinterpretq_f32_u32(veorq_u32(vreinterpretq_u32_f32(q), s)));
#else
    quotients4_words(top, negatives, divisor, out);
#endif
}

// The same as quotients4 for values of up to eight digits: those above 2^24 are divided as doubles,
// whose correctly rounded quotient rounds on to the correctly rounded float unless it lands exactly
// on a midpoint between two floats (false then, out partly written). The four are merged together
// where the processor has vectors for it, and divided together when none passes 2^24.
[[gnu::always_inline]] inline bool quotients4_wide(const uint64_t top[4], unsigned negatives, float divisor,
                                                   double double_divisor, float out[4])
{
    uint32_t values[4];
#if defined(OBJ_DIGITS_SSE2)
    const __m128i v = values4(top);
    if (_mm_movemask_epi8(_mm_cmpgt_epi32(v, _mm_set1_epi32(1 << 24))) == 0) {
        quotients4(top, negatives, divisor, out);
        return true;
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(values), v);
#elif defined(OBJ_DIGITS_NEON)
    const uint32x4_t v = values4(top);
    if (vmaxvq_u32(v) <= (uint32_t(1) << 24)) {
        quotients4(top, negatives, divisor, out);
        return true;
    }
    vst1q_u32(values, v);
#else
    for (int k = 0; k < 4; ++k)
        values[k] = uint32_t(top_digits_value(top[k]));
#endif
    for (int k = 0; k < 4; ++k) {
        float f;
        if (values[k] <= (uint32_t(1) << 24)) {
            f = float(values[k]) / divisor;
        } else {
            const double d = double(values[k]) / double_divisor;
            uint64_t bits;
            std::memcpy(&bits, &d, sizeof bits);
            if ((bits & ((uint64_t(1) << 29) - 1)) == (uint64_t(1) << 28))
                return false;
            f = float(d);
        }
        uint32_t bits;
        std::memcpy(&bits, &f, sizeof bits);
        bits ^= kSignBits.of[negatives][k];
        std::memcpy(&out[k], &bits, sizeof bits);
    }
    return true;
}

// --- Short numbers: [-]d.ddd, one digit before the point and `places` (1 to 6) after it ---

// A number d.ddd with `places` (1 to 6) digits after the point, from the eight bytes at its first
// digit: each byte less what it should be ('0' for a digit, '.' for the point), so that a digit
// gives its value and the point 0; the bytes after the number give whatever they give.
inline uint64_t short_fraction_values(uint64_t x)
{
    return x - 0x3030303030302E30u;
}

// True when every byte of such a number is as it should be: a digit's value at most 9 and the
// point's 0, none of them below what it should be (which sets the high bit, a borrow only reaching
// the bytes after it).
template <unsigned places> bool short_fraction_fits(uint64_t y)
{
    const uint64_t number_bytes = 0x8080808080808080u >> (8 * (6 - places));
    return ((y | (y + 0x7676767676767F76u)) & number_bytes) == 0;
}

// The number's digits, d.ddd as the integer dddd, at the top of a word for top_digits_value: the
// bytes after the number shifted out, and the digit before the point moved into the point's byte.
template <unsigned places> uint64_t short_fraction_top(uint64_t y)
{
    const unsigned up = 8 * (6 - places);
    return ((y << up) & ~(uint64_t(0xFF) << up)) | ((y & 0xFF) << (up + 8));
}

// A word for the eight bytes from a short number's digit before the point: `digit` in the digits'
// bytes, `point` in the point's, `after` in those after the number.
constexpr uint64_t short_bytes(unsigned places, uint8_t digit, uint8_t point, uint8_t after)
{
    uint64_t w = 0;
    for (unsigned i = 0; i < 8; ++i)
        w |= uint64_t(i == 1 ? point : i < places + 2 ? digit : after) << (8 * i);
    return w;
}

// The weights that merge a short number's eight digit values (merged4, merged2), leaving out the
// point and the bytes after the number: of each byte (the digit before the point alone, then the
// places two at a time), of each two of those sums (the digit before the point with the first two
// places, then the next places), and of the two halves.
struct ShortWeights {
    uint16_t pairs[8], quads[4], halves[2];
};
constexpr ShortWeights short_weights(unsigned places)
{
    // Digits in sum j of the places two at a time (j from 1 to 3), the digit before the point being 0.
    unsigned in_pair[4] = {1, 0, 0, 0};
    for (unsigned j = 1; j < 4; ++j)
        in_pair[j] = 2 * j <= places ? 2 : 2 * j - 1 <= places ? 1 : 0;
    ShortWeights w{};
    w.pairs[0] = 1;
    for (unsigned j = 1; j < 4; ++j) {
        w.pairs[2 * j] = uint16_t(in_pair[j] == 2 ? 10 : in_pair[j]);
        w.pairs[2 * j + 1] = uint16_t(in_pair[j] == 2 ? 1 : 0);
    }
    w.quads[0] = uint16_t(in_pair[1] == 2 ? 100 : 10);
    w.quads[1] = 1;
    w.quads[2] = uint16_t(in_pair[3] == 2 ? 100 : in_pair[3] == 1 ? 10 : in_pair[2] > 0 ? 1 : 0);
    w.quads[3] = uint16_t(in_pair[3] > 0 ? 1 : 0);
    uint16_t low = 1; // 10 to the places after the first two
    for (unsigned k = 2; k < places; ++k)
        low = uint16_t(low * 10);
    w.halves[0] = low;
    w.halves[1] = uint16_t(places > 2 ? 1 : 0);
    return w;
}

// Two to four short numbers whose digits before the point are at d[k], divided by the divisor
// (10^places) and made negative where bit k of negatives is set, into out[0] to out[count - 1]:
// false, with out unwritten, when the bytes of one are not a digit, the point and `places` digits.
// One at a time, each number's eight bytes checked and rearranged as a word: every system can use
// it, and the vector form below must give the same bits.
template <unsigned places, int count>
inline bool short_quotients4_words(const char* const d[count], unsigned negatives, float divisor, float* out)
{
    uint64_t top[4] = {0, 0, 0, 0};
    for (int k = 0; k < count; ++k) {
        const uint64_t y = short_fraction_values(load8(d[k]));
        if (!short_fraction_fits<places>(y))
            return false;
        top[k] = short_fraction_top<places>(y);
    }
    float f[4];
    quotients4_words(top, negatives, divisor, f);
    std::memcpy(out, f, count * sizeof(float));
    return true;
}

#if defined(OBJ_DIGITS_SSE2)
// The eight bytes at x, then the eight at y.
inline __m128i two_words(const char* x, const char* y)
{
    const __m128d low = _mm_castsi128_pd(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(x)));
    return _mm_castpd_si128(_mm_loadh_pd(low, reinterpret_cast<const double*>(y)));
}
#endif

// The same, the four checked, merged and divided together where the processor has vectors for it:
// each byte less what it should be at most what it may be (9 for a digit, 0 for the point, anything
// after the number), then the digits' values merged with the weights that skip the rest.
template <unsigned places, int count>
[[gnu::always_inline]] inline bool short_quotients4(const char* const d[count], unsigned negatives,
                                                    float divisor, float* out)
{
    static_assert(count >= 2 && count <= 4, "two to four numbers");
    constexpr ShortWeights w = short_weights(places);
    constexpr uint64_t base = short_bytes(places, '0', '.', 0), most = short_bytes(places, 9, 0, 0xFF);
#if defined(OBJ_DIGITS_SSE2)
    const __m128i bases = _mm_set1_epi64x(int64_t(base)), mosts = _mm_set1_epi64x(int64_t(most));
    const __m128i a = _mm_sub_epi8(two_words(d[0], d[1]), bases);
    __m128i b = a; // the third and fourth, when there are more than two
    if constexpr (count > 2)
        b = _mm_sub_epi8(two_words(d[2], d[count - 1]), bases);
    const __m128i fit =
        _mm_and_si128(_mm_cmpeq_epi8(_mm_min_epu8(a, mosts), a), _mm_cmpeq_epi8(_mm_min_epu8(b, mosts), b));
    if (_mm_movemask_epi8(fit) != 0xFFFF)
        return false;
    const __m128i pairs =
        _mm_setr_epi16(short(w.pairs[0]), short(w.pairs[1]), short(w.pairs[2]), short(w.pairs[3]),
                       short(w.pairs[4]), short(w.pairs[5]), short(w.pairs[6]), short(w.pairs[7]));
    const __m128i quads =
        _mm_setr_epi16(short(w.quads[0]), short(w.quads[1]), short(w.quads[2]), short(w.quads[3]),
                       short(w.quads[0]), short(w.quads[1]), short(w.quads[2]), short(w.quads[3]));
    const __m128i halves = _mm_set1_epi32(int(uint32_t(w.halves[0]) | uint32_t(w.halves[1]) << 16));
    const __m128 q = _mm_div_ps(_mm_cvtepi32_ps(merged4(a, b, pairs, quads, halves)), _mm_set1_ps(divisor));
    const __m128 s =
        _mm_castsi128_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(kSignBits.of[negatives])));
    const __m128 f = _mm_xor_ps(q, s);
    if constexpr (count == 4) {
        _mm_storeu_ps(out, f);
    } else {
        _mm_storel_pi(reinterpret_cast<__m64*>(out), f);
        if constexpr (count == 3)
            _mm_store_ss(out + 2, _mm_movehl_ps(f, f));
    }
    return true;
#elif defined(OBJ_DIGITS_NEON)
    const uint8x16_t bases = vreinterpretq_u8_u64(vdupq_n_u64(base)),
                     mosts = vreinterpretq_u8_u64(vdupq_n_u64(most));
    auto two_words = [](const char* x, const char* y) {
        return vcombine_u8(vld1_u8(reinterpret_cast<const uint8_t*>(x)),
                           vld1_u8(reinterpret_cast<const uint8_t*>(y)));
    };
    const uint8x16_t a = vsubq_u8(two_words(d[0], d[1]), bases);
    uint8x16_t b = a; // the third and fourth, when there are more than two
    if constexpr (count > 2)
        b = vsubq_u8(two_words(d[2], d[count - 1]), bases);
    if (vminvq_u8(vandq_u8(vcleq_u8(a, mosts), vcleq_u8(b, mosts))) != 0xFF)
        return false;
    const uint8_t pair_bytes[16] = {
        uint8_t(w.pairs[0]), uint8_t(w.pairs[1]), uint8_t(w.pairs[2]), uint8_t(w.pairs[3]),
        uint8_t(w.pairs[4]), uint8_t(w.pairs[5]), uint8_t(w.pairs[6]), uint8_t(w.pairs[7]),
        uint8_t(w.pairs[0]), uint8_t(w.pairs[1]), uint8_t(w.pairs[2]), uint8_t(w.pairs[3]),
        uint8_t(w.pairs[4]), uint8_t(w.pairs[5]), uint8_t(w.pairs[6]), uint8_t(w.pairs[7])};
    const uint16_t quad_lanes[8] = {w.quads[0], w.quads[1], w.quads[2], w.quads[3],
                                    w.quads[0], w.quads[1], w.quads[2], w.quads[3]};
    const uint32_t half_lanes[4] = {w.halves[0], w.halves[1], w.halves[0], w.halves[1]};
    const uint8x16_t pairs = vld1q_u8(pair_bytes);
    const uint16x8_t quads = vld1q_u16(quad_lanes);
    const uint32x4_t halves = vld1q_u32(half_lanes);
    const uint32x4_t v = vcombine_u32(vmovn_u64(merged2(a, pairs, quads, halves)),
                                      vmovn_u64(merged2(b, pairs, quads, halves)));
    const float32x4_t q = vdivq_f32(vcvtq_f32_u32(v), vdupq_n_f32(divisor));
    const uint32x4_t s = vld1q_u32(kSignBits.of[negatives]);
    const float32x4_t f = vreinterpretq_f32_u32(veorq_u32(vreinterpretq_u32_f32(q), s));
    if constexpr (count == 4) {
        vst1q_f32(out, f);
    } else {
        vst1_f32(out, vget_low_f32(f));
        if constexpr (count == 3)
            vst1q_lane_f32(out + 2, f, 2);
    }
    return true;
#else
    (void)w;
    (void)base;
    (void)most;
    return short_quotients4_words<places, count>(d, negatives, divisor, out);
#endif
}

} // namespace objscan
