// What each byte of Python source starts, as constant tables for the
// tokenizer's one dispatch per token. Internal to the tokenizer.
#pragma once

#include <cstdint>

#include "parser/token.h"

namespace gyx::py {

// Character classes of bytes, as bits: 2 an ASCII identifier character
// (letter, digit, underscore), 8 a blank between tokens, 16 a byte after an
// ASCII name that the main loop leaves to scan_name (a quote after a string
// prefix, a non-ASCII character that may go on with the name).
inline constexpr struct CharTable {
  unsigned char cls[256];
  constexpr CharTable() : cls() {
    for (int c = 'a'; c <= 'z'; ++c) cls[c] = 2;
    for (int c = 'A'; c <= 'Z'; ++c) cls[c] = 2;
    cls[static_cast<int>('_')] = 2;
    for (int c = '0'; c <= '9'; ++c) cls[c] = 2;
    for (int c : {' ', '\t', '\f'}) cls[c] = 8;
    for (int c : {'\'', '"'}) cls[c] = 16;
    for (int c = 0x80; c < 0x100; ++c) cls[c] = 16;
  }
} kChars;

inline bool is_blank(unsigned char c) {
  return kChars.cls[c] & 8;
}

// What a byte starts, for the one dispatch per token of the main loop.
enum ByteClass : uint8_t {
  kInvalid,      // no token starts with it
  kName,         // ASCII letter or underscore
  kNonAscii,     // first byte of a non-ASCII character: a name or an error
  kQuote,        // a string
  kDigit,        // a number
  kDot,          // '.', '...' or a number
  kBlank,        // a blank left after the single one skipped without dispatch
  kLineEnd,      // '\n' or '\r'
  kHash,         // a comment
  kBackslash,    // a continuation
  kEnd,          // the null byte after the text
  kOpen,         // ( [ {
  kClose,        // ) ] }
  kColon,        // ':', ':=' or a format specifier's start
  kSingle,       // an operator of one byte that starts no longer one
  kOperator,     // an operator that may go on with '=', itself or '>'
  kExclamation,  // '!=' or a conversion
};

// The tokens of the operators that start with a byte `c`: `c` alone, "c=",
// "cc" and "cc=" (EndMarker where there is none).
struct OperatorForms {
  Tok one = Tok::EndMarker, equal = Tok::EndMarker, twice = Tok::EndMarker,
      twice_equal = Tok::EndMarker;
};

// Each byte's class, and the operators that start with it.
inline constexpr struct ByteTable {
  ByteClass cls[256];
  OperatorForms ops[256];
  constexpr ByteTable() : cls(), ops() {
    for (int c = 0x80; c < 0x100; ++c) cls[c] = kNonAscii;
    for (int c = 'a'; c <= 'z'; ++c) cls[c] = kName;
    for (int c = 'A'; c <= 'Z'; ++c) cls[c] = kName;
    cls[static_cast<int>('_')] = kName;
    for (int c = '0'; c <= '9'; ++c) cls[c] = kDigit;
    cls[static_cast<int>('.')] = kDot;
    for (int c : {'\'', '"'}) cls[c] = kQuote;
    for (int c : {' ', '\t', '\f'}) cls[c] = kBlank;
    for (int c : {'\n', '\r'}) cls[c] = kLineEnd;
    cls[static_cast<int>('#')] = kHash;
    cls[static_cast<int>('\\')] = kBackslash;
    cls[0] = kEnd;
    for (int c : {'(', '[', '{'}) cls[c] = kOpen;
    for (int c : {')', ']', '}'}) cls[c] = kClose;
    cls[static_cast<int>(':')] = kColon;
    cls[static_cast<int>('!')] = kExclamation;
    const Tok none = Tok::EndMarker;
    ops['('] = {Tok::LPar, none, none, none};
    ops['['] = {Tok::LSqb, none, none, none};
    ops['{'] = {Tok::LBrace, none, none, none};
    ops[')'] = {Tok::RPar, none, none, none};
    ops[']'] = {Tok::RSqb, none, none, none};
    ops['}'] = {Tok::RBrace, none, none, none};
    auto single = [&](char c, Tok one) {
      cls[static_cast<unsigned char>(c)] = kSingle;
      ops[static_cast<unsigned char>(c)] = {one, none, none, none};
    };
    single(',', Tok::Comma);
    single(';', Tok::Semi);
    single('~', Tok::Tilde);
    auto op = [&](char c, OperatorForms forms) {
      cls[static_cast<unsigned char>(c)] = kOperator;
      ops[static_cast<unsigned char>(c)] = forms;
    };
    op('=', {Tok::Equal, Tok::EqEqual, none, none});
    op('+', {Tok::Plus, Tok::PlusEqual, none, none});
    op('-', {Tok::Minus, Tok::MinEqual, none, none});  // "->" apart
    op('*', {Tok::Star, Tok::StarEqual, Tok::DoubleStar, Tok::DoubleStarEqual});
    op('/', {Tok::Slash, Tok::SlashEqual, Tok::DoubleSlash, Tok::DoubleSlashEqual});
    op('%', {Tok::Percent, Tok::PercentEqual, none, none});
    op('@', {Tok::At, Tok::AtEqual, none, none});
    op('|', {Tok::VBar, Tok::VBarEqual, none, none});
    op('&', {Tok::Amper, Tok::AmperEqual, none, none});
    op('^', {Tok::CircumFlex, Tok::CircumflexEqual, none, none});
    op('<', {Tok::Less, Tok::LessEqual, Tok::LeftShift, Tok::LeftShiftEqual});
    op('>', {Tok::Greater, Tok::GreaterEqual, Tok::RightShift, Tok::RightShiftEqual});
  }
} kBytes;

inline bool is_ascii_ident_char(unsigned char c) {
  return kChars.cls[c] & 2;
}

}  // namespace gyx::py
