// The hard keywords, told from other names by one load and a multiply.
// Internal to the tokenizer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "parser/scanners.h"
#include "parser/token.h"

namespace gyx::py {

// A name of up to eight bytes as one number, first byte lowest.
constexpr uint64_t pack_name(std::string_view name) {
  uint64_t word = 0;
  for (size_t i = 0; i < name.size(); ++i)
    word |= uint64_t{static_cast<unsigned char>(name[i])} << (8 * i);
  return word;
}

struct Keyword {
  std::string_view text;
  Tok kind;
};

// The hard keywords (none is longer than eight bytes).
inline constexpr Keyword kKeywords[] = {
    {"if", Tok::KwIf},
    {"in", Tok::KwIn},
    {"is", Tok::KwIs},
    {"as", Tok::KwAs},
    {"or", Tok::KwOr},
    {"def", Tok::KwDef},
    {"for", Tok::KwFor},
    {"and", Tok::KwAnd},
    {"not", Tok::KwNot},
    {"del", Tok::KwDel},
    {"try", Tok::KwTry},
    {"None", Tok::KwNone},
    {"True", Tok::KwTrue},
    {"else", Tok::KwElse},
    {"elif", Tok::KwElif},
    {"from", Tok::KwFrom},
    {"pass", Tok::KwPass},
    {"with", Tok::KwWith},
    {"False", Tok::KwFalse},
    {"class", Tok::KwClass},
    {"while", Tok::KwWhile},
    {"yield", Tok::KwYield},
    {"break", Tok::KwBreak},
    {"raise", Tok::KwRaise},
    {"async", Tok::KwAsync},
    {"await", Tok::KwAwait},
    {"import", Tok::KwImport},
    {"return", Tok::KwReturn},
    {"lambda", Tok::KwLambda},
    {"global", Tok::KwGlobal},
    {"assert", Tok::KwAssert},
    {"except", Tok::KwExcept},
    {"finally", Tok::KwFinally},
    {"continue", Tok::KwContinue},
    {"nonlocal", Tok::KwNonlocal},
};
// Where the packed name `word` (up to eight bytes) is looked for: the top
// seven bits of a product, a hash that puts every keyword in a slot of its
// own (the multiplier was searched for; the assertion below checks it). It
// needs no byte of the name but the one load of its first eight.
constexpr size_t keyword_slot(uint64_t word) {
  return static_cast<size_t>((word * 0x2815a9156a8877cdu) >> 57);
}

inline constexpr struct KeywordTable {
  // Packed keywords; all ones in an empty slot, which no ASCII name packs to.
  uint64_t words[128] = {};
  uint8_t from_name[128] = {};  // the keyword's kind less Name
  // The bytes of a name of `n` bytes in its packed first eight, for `n`
  // up to 9: a name longer than eight bytes packs to 0, no keyword.
  uint64_t length_masks[10] = {};
  bool one_per_slot = true;
  constexpr KeywordTable() {
    for (uint64_t& word : words) word = ~uint64_t{0};
    for (const Keyword& k : kKeywords) {
      size_t slot = keyword_slot(pack_name(k.text));
      if (words[slot] != ~uint64_t{0}) one_per_slot = false;
      words[slot] = pack_name(k.text);
      from_name[slot] =
          static_cast<uint8_t>(static_cast<uint8_t>(k.kind) - static_cast<uint8_t>(Tok::Name));
    }
    for (int n = 1; n <= 8; ++n) length_masks[n] = ~uint64_t{0} >> (64 - 8 * n);
  }
} kKeywordTable;
static_assert(kKeywordTable.one_per_slot, "two keywords share a slot: change keyword_slot");

// The keyword token of the ASCII name `s` of `n` bytes, or Name. Eight
// bytes from `s` on must be readable: the text's padding guarantees it.
inline Tok keyword_kind(const char* s, size_t n) {
  // One load, cut to the name's length.
  const uint64_t word = load8(s) & kKeywordTable.length_masks[n < 9 ? n : 9];
  size_t slot = keyword_slot(word);
  // No branch: keywords and other names alternate unpredictably. The
  // keyword's distance from Name, kept or masked to nothing.
  uint8_t keep = static_cast<uint8_t>(-static_cast<uint8_t>(kKeywordTable.words[slot] == word));
  return static_cast<Tok>(static_cast<uint8_t>(Tok::Name) + (kKeywordTable.from_name[slot] & keep));
}

}  // namespace gyx::py
