#include "util/utf8.h"

#include <cstdint>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace gyx {
namespace {

// Decodes the sequence that starts at s[i] (i < n) into `*cp` and returns its
// length. An ill-formed sequence sets `*cp` to kInvalidCodePoint and returns
// the length of its maximal ill-formed subsequence (at least 1).
size_t decode(const unsigned char* s, size_t n, size_t i, char32_t* cp) {
  unsigned char b = s[i];
  if (b < 0x80) {
    *cp = b;
    return 1;
  }
  size_t need;
  char32_t value;
  unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
  if (b >= 0xC2 && b <= 0xDF) {
    need = 1;
    value = b & 0x1F;
  } else if (b >= 0xE0 && b <= 0xEF) {
    need = 2;
    value = b & 0x0F;
    if (b == 0xE0) lo = 0xA0;  // overlong
    if (b == 0xED) hi = 0x9F;  // surrogates
  } else if (b >= 0xF0 && b <= 0xF4) {
    need = 3;
    value = b & 0x07;
    if (b == 0xF0) lo = 0x90;  // overlong
    if (b == 0xF4) hi = 0x8F;  // above U+10FFFF
  } else {
    *cp = kInvalidCodePoint;
    return 1;
  }
  for (size_t k = 1; k <= need; ++k) {
    unsigned char l = k == 1 ? lo : 0x80;
    unsigned char h = k == 1 ? hi : 0xBF;
    if (i + k >= n || s[i + k] < l || s[i + k] > h) {
      *cp = kInvalidCodePoint;
      return k;
    }
    value = (value << 6) | (s[i + k] & 0x3F);
  }
  *cp = value;
  return need + 1;
}

}  // namespace

char32_t next_code_point(std::string_view text, size_t* pos) {
  char32_t cp;
  *pos += decode(reinterpret_cast<const unsigned char*>(text.data()), text.size(), *pos, &cp);
  return cp;
}

size_t utf8_valid_prefix(std::string_view bytes) {
  const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
  size_t n = bytes.size();
  size_t i = 0;
  while (i < n) {
    // Source text is mostly ASCII: skip 64 bytes at a time (every source
    // file passes here once, so this is a pass over all the bytes read),
    // then 32, then eight.
#ifdef __SSE2__
    while (i + 64 <= n) {
      const auto* v = reinterpret_cast<const __m128i*>(s + i);
      const __m128i any =
          _mm_or_si128(_mm_or_si128(_mm_loadu_si128(v), _mm_loadu_si128(v + 1)),
                       _mm_or_si128(_mm_loadu_si128(v + 2), _mm_loadu_si128(v + 3)));
      if (_mm_movemask_epi8(any) != 0) break;
      i += 64;
    }
#endif
    while (i + 32 <= n) {
      uint64_t w[4];
      std::memcpy(w, s + i, 32);
      if ((w[0] | w[1] | w[2] | w[3]) & 0x8080808080808080ULL) break;
      i += 32;
    }
    while (i + 8 <= n) {
      uint64_t word;
      std::memcpy(&word, s + i, 8);
      if (word & 0x8080808080808080ULL) break;
      i += 8;
    }
    if (i >= n) break;
    char32_t cp;
    size_t len = decode(s, n, i, &cp);
    if (cp == kInvalidCodePoint) return i;
    i += len;
  }
  return n;
}

void append_display_text(std::string_view bytes, std::string* out) {
  size_t valid = utf8_valid_prefix(bytes);
  out->append(bytes.substr(0, valid));
  const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
  size_t n = bytes.size();
  for (size_t i = valid; i < n;) {
    char32_t cp;
    size_t len = decode(s, n, i, &cp);
    if (cp == kInvalidCodePoint) {
      out->append("\xEF\xBF\xBD");
    } else {
      out->append(bytes.data() + i, len);
    }
    i += len;
  }
}

std::string display_text(std::string_view bytes) {
  std::string out;
  append_display_text(bytes, &out);
  return out;
}

void append_utf8(char32_t cp, std::string* out) {
  if (cp < 0x80) {
    out->push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out->push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out->push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

}  // namespace gyx
