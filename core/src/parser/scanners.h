// The tokenizer's byte scanners: where the bytes of a kind begin or end in
// a run of text, sixteen bytes at a time.
//
// Every scanner reads ahead of its position without testing for the end of
// the text: at least 16 bytes from the position it is given on must be
// readable, and a scan stops at a null byte (the text holds none, so the
// first one is the padding after its end; see kTextPadding). A mask holds
// bit k for the byte k from `p` on, for k below 16. None allocates or fails.
//
// Each scanner comes twice, with the same contract and the same result for
// every input: in `sse2`, built where the processor has SSE2, and in
// `scalar`, a byte at a time, for every other processor. `scan` names the
// set the tokenizer uses: `sse2` where it is built, unless
// GYX_SCALAR_SCANNERS is defined, which selects `scalar` on any processor
// (ctest runs the parser's tests with each set).
#pragma once

#include <bit>
#include <cstdint>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace gyx::py {

namespace scalar {

inline bool is_ascii_ident_char(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// The mask of the bytes from `p` on that pass `test`.
template <typename Test>
inline unsigned bytes_mask(const char* p, Test test) {
  unsigned mask = 0;
  for (int k = 0; k < 16; ++k)
    if (test(static_cast<unsigned char>(p[k]))) mask |= 1u << k;
  return mask;
}

// The ASCII identifier characters (letters, digits, underscore).
inline unsigned ascii_ident_mask(const char* p) {
  return bytes_mask(p, is_ascii_ident_char);
}
// The decimal digits.
inline unsigned digit_mask(const char* p) {
  return bytes_mask(p, [](unsigned char c) { return c >= '0' && c <= '9'; });
}
// The spaces (' ' only: tabs and form feeds count apart in indentation).
inline unsigned space_mask(const char* p) {
  return bytes_mask(p, [](unsigned char c) { return c == ' '; });
}

// The first byte at or after `p` that ends plain content of a string quoted
// by `quote`: that quote, a backslash, '\r' (which needs decoding), the
// null byte and, unless the string is triple-quoted, '\n'.
inline const char* skip_string_content(const char* p, char quote, bool triple) {
  for (;; ++p) {
    char c = *p;
    if (c == quote || c == '\\' || c == '\r' || c == '\0' || (c == '\n' && !triple)) return p;
  }
}

// The first '\n', '\r' or null byte at or after `p`: the end of a comment.
inline const char* skip_line_content(const char* p) {
  while (*p != '\n' && *p != '\r' && *p != '\0') ++p;
  return p;
}

}  // namespace scalar

#ifdef __SSE2__
namespace sse2 {

inline __m128i load16(const char* p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}
// Bit k of the result is the top bit of byte k of `v`.
inline unsigned to_mask(__m128i v) {
  return static_cast<unsigned>(_mm_movemask_epi8(v));
}
// The bytes of `v` from `lo` up to `lo + width`, tested by a shift into the
// signed bottom: c + (0x80 - lo) < -128 + width, one comparison a range.
inline __m128i in_range(__m128i v, char lo, int width) {
  const __m128i shift = _mm_set1_epi8(static_cast<char>(0x80 - lo)),
                top = _mm_set1_epi8(static_cast<char>(-128 + width));
  return _mm_cmplt_epi8(_mm_add_epi8(v, shift), top);
}

inline unsigned ascii_ident_mask(const char* p) {
  const __m128i v = load16(p);
  // Lower case folded in: letters are one range.
  __m128i alpha = in_range(_mm_or_si128(v, _mm_set1_epi8(0x20)), 'a', 26);
  __m128i ident = _mm_or_si128(_mm_or_si128(alpha, in_range(v, '0', 10)),
                               _mm_cmpeq_epi8(v, _mm_set1_epi8('_')));
  return to_mask(ident);
}
inline unsigned digit_mask(const char* p) {
  return to_mask(in_range(load16(p), '0', 10));
}
inline unsigned space_mask(const char* p) {
  return to_mask(_mm_cmpeq_epi8(load16(p), _mm_set1_epi8(' ')));
}

// Long strings (docstrings) are much of a file: the lines and other quotes
// inside a docstring do not stop the scan.
inline const char* skip_string_content(const char* p, char quote, bool triple) {
  const __m128i own = _mm_set1_epi8(quote), backslash = _mm_set1_epi8('\\'),
                cr = _mm_set1_epi8('\r'), line_end = _mm_set1_epi8(triple ? '\r' : '\n'),
                nul = _mm_setzero_si128();
  for (;; p += 16) {
    const __m128i v = load16(p);
    __m128i hit =
        _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, own), _mm_cmpeq_epi8(v, backslash)),
                     _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, nul)),
                                  _mm_cmpeq_epi8(v, line_end)));
    if (unsigned mask = to_mask(hit)) return p + std::countr_zero(mask);
  }
}

// One pass over a comment instead of a search for each line end.
inline const char* skip_line_content(const char* p) {
  const __m128i lf = _mm_set1_epi8('\n'), cr = _mm_set1_epi8('\r'), nul = _mm_setzero_si128();
  for (;; p += 16) {
    const __m128i v = load16(p);
    __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, lf), _mm_cmpeq_epi8(v, cr)),
                               _mm_cmpeq_epi8(v, nul));
    if (unsigned mask = to_mask(hit)) return p + std::countr_zero(mask);
  }
}

}  // namespace sse2
#endif

#if defined(__SSE2__) && !defined(GYX_SCALAR_SCANNERS)
namespace scan = sse2;
#else
namespace scan = scalar;
#endif

// The first byte at or after `p` whose bit `mask` leaves clear: sixteen
// bytes at a time with no test per byte, since the lengths of names and of
// indentation vary and a branch per byte would be mispredicted about once
// a run. (An instance per mask function: the two sets share none.)
template <unsigned (*mask)(const char*)>
inline const char* skip_while(const char* p) {
  for (;; p += 16) {
    if (unsigned stop = ~mask(p) & 0xFFFFu) return p + std::countr_zero(stop);
  }
}

// The eight bytes from `p` on, the first in the low bits (one load where
// the machine is little-endian).
inline uint64_t load8(const char* p) {
  const unsigned char* b = reinterpret_cast<const unsigned char*>(p);
  return uint64_t{b[0]} | uint64_t{b[1]} << 8 | uint64_t{b[2]} << 16 | uint64_t{b[3]} << 24 |
         uint64_t{b[4]} << 32 | uint64_t{b[5]} << 40 | uint64_t{b[6]} << 48 | uint64_t{b[7]} << 56;
}

}  // namespace gyx::py
