// Python tokens: a kind and a byte range into the source text.
#pragma once

#include <cstdint>

namespace gyx::py {

enum class Tok : uint8_t {
  EndMarker,
  Newline,
  Indent,
  Dedent,
  Name,
  Number,
  String,         // a whole plain or bytes literal, prefix and quotes included
  FStringStart,   // prefix and opening quote of an f-string or t-string
  FStringMiddle,  // literal text inside an f-string (or a format specifier)
  FStringEnd,     // closing quote of an f-string or t-string
  // Operators and delimiters.
  LPar,
  RPar,
  LSqb,
  RSqb,
  LBrace,
  RBrace,
  Colon,
  Comma,
  Semi,
  Dot,
  Ellipsis,
  At,
  RArrow,
  ColonEqual,
  Exclamation,
  Equal,
  Plus,
  Minus,
  Star,
  Slash,
  DoubleSlash,
  Percent,
  DoubleStar,
  Tilde,
  VBar,
  Amper,
  CircumFlex,
  LeftShift,
  RightShift,
  Less,
  Greater,
  EqEqual,
  NotEqual,
  LessEqual,
  GreaterEqual,
  PlusEqual,
  MinEqual,
  StarEqual,
  SlashEqual,
  DoubleSlashEqual,
  PercentEqual,
  DoubleStarEqual,
  AtEqual,
  AmperEqual,
  VBarEqual,
  CircumflexEqual,
  LeftShiftEqual,
  RightShiftEqual,
  // Hard keywords.
  KwFalse,
  KwNone,
  KwTrue,
  KwAnd,
  KwAs,
  KwAssert,
  KwAsync,
  KwAwait,
  KwBreak,
  KwClass,
  KwContinue,
  KwDef,
  KwDel,
  KwElif,
  KwElse,
  KwExcept,
  KwFinally,
  KwFor,
  KwFrom,
  KwGlobal,
  KwIf,
  KwImport,
  KwIn,
  KwIs,
  KwLambda,
  KwNonlocal,
  KwNot,
  KwOr,
  KwPass,
  KwRaise,
  KwReturn,
  KwTry,
  KwWhile,
  KwWith,
  KwYield,
};

// Flags of a String or FStringStart token.
enum : uint8_t {
  kStrRaw = 1,
  kStrBytes = 2,
  kStrTriple = 4,
  kStrTemplate = 8,        // a t-string (FStringStart only)
  kStrUnicode = 16,        // the u prefix
  kStrNeedsDecoding = 32,  // a String holding a backslash or '\r'
};
// Flag of a Name token: it holds non-ASCII characters (needs normalising).
enum : uint8_t { kNameNonAscii = 1 };

struct Token {
  // Made without a value: growing a list of tokens then writes nothing, so
  // the tokenizer can lay out room in the list and make tokens in place
  // (see TokenStream).
  Token() {}
  constexpr Token(uint32_t first, uint32_t past, Tok k, uint8_t f)
      : start(first), end(past), kind(k), flags(f) {}

  uint32_t start;  // byte offset of the first character
  uint32_t end;    // byte offset one past the last character
  Tok kind;
  uint8_t flags;
};

}  // namespace gyx::py
