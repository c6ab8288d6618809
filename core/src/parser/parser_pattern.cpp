// Patterns of match statements.
#include <string>

#include "parser/parser_impl.h"

namespace gyx::py {
namespace {

// The constant that the keyword `kind` (None, True or False) stands for.
ConstKind keyword_constant(Tok kind) {
  // Any kind other than None or True maps to False; both callers pass only the three keyword
  // kinds.
  return kind == Tok::KwNone   ? ConstKind::None
         : kind == Tok::KwTrue ? ConstKind::True
                               : ConstKind::False;
}

}  // namespace

// The patterns after 'case': one pattern, or an open sequence "a, *b".
Pattern* Parser::patterns() {
  uint32_t start = offset();
  Pattern* first = maybe_star_pattern();
  if (!at(Tok::Comma)) {
    // A lone star pattern with no comma after it, as in "case *a:", is not a sequence and is
    // rejected at the star's offset.
    if (first->kind == PatternKind::MatchStar) fail_at("invalid pattern", first->offset);
    return first;
  }
  size_t mark = patterns_.size();
  patterns_.push_back(first);
  while (accept(Tok::Comma)) {
    // A trailing comma ends the open sequence before the ':' or a guard's 'if', so "case a,:"
    // gives a sequence of one pattern.
    if (at(Tok::Colon) || at(Tok::KwIf)) break;
    patterns_.push_back(maybe_star_pattern());
  }
  return make<MatchSequence>(
      MatchSequence{{PatternKind::MatchSequence, start}, take(patterns_, mark)});
}

// A star pattern is a MatchAs node of kind MatchStar with no inner pattern; "*_" keeps an empty
// name, as the wildcard does.
Pattern* Parser::maybe_star_pattern() {
  uint32_t start = offset();
  if (accept(Tok::Star)) {
    std::string_view name = expect_name("expected a name after '*'");
    if (name == "_") name = {};
    return make<MatchAs>(MatchAs{{PatternKind::MatchStar, start}, nullptr, name});
  }
  return pattern();
}

Pattern* Parser::pattern() {
  // Parentheses, brackets, braces and class arguments all recurse back here, so this guard bounds
  // the depth of every nested pattern.
  Nest nest(this);
  uint32_t start = offset();
  Pattern* p = or_pattern();
  if (!accept(Tok::KwAs)) return p;
  if (!at(Tok::Name)) fail("invalid pattern target");
  std::string_view name = identifier(tok());
  if (name == "_") fail("cannot use '_' as a target");
  // Patterns are parsed over a whole line, so the token is stepped over without the refill test of
  // `advance`.
  ++cur_;
  return make<MatchAs>(MatchAs{{PatternKind::MatchAs, start}, p, name});
}

Pattern* Parser::or_pattern() {
  uint32_t start = offset();
  Pattern* first = closed_pattern();
  if (!at(Tok::VBar)) return first;
  size_t mark = patterns_.size();
  patterns_.push_back(first);
  while (accept(Tok::VBar)) patterns_.push_back(closed_pattern());
  // Alternatives share the MatchSequence node type; only the kind MatchOr tells them apart.
  return make<MatchSequence>(MatchSequence{{PatternKind::MatchOr, start}, take(patterns_, mark)});
}

namespace {

bool is_imaginary(std::string_view number) {
  // Only the last character is tested: "2j" and "3J" are imaginary, "2" is not.
  return !number.empty() && (number.back() == 'j' || number.back() == 'J');
}

}  // namespace

// ['-'] NUMBER, or a complex literal: ['-'] real ('+' | '-') imaginary.
Expr* Parser::signed_number() {
  uint32_t start = offset();
  bool negative = accept(Tok::Minus);
  if (!at(Tok::Number)) fail("invalid pattern");
  // A reference is safe here: only cur_ moves below, and the token list is never changed.
  const Token& number = tok();
  ++cur_;
  // The literal's value is left empty; the node keeps only the number's offset, and a '-' before
  // it becomes a UnaryOp at `start`.
  Expr* e = make<Constant>(Constant{{ExprKind::Constant, 0, number.start}, ConstKind::Number, {}});
  if (negative) e = make<UnaryExpr>(UnaryExpr{{ExprKind::UnaryOp, 0, start}, e});
  if (!at(Tok::Plus) && !at(Tok::Minus)) return e;
  // In "1j + 2j" the real part is already imaginary, so the error points at the first number.
  if (is_imaginary(text_of(number)))
    fail_at("real number required in complex literal", number.start);
  ++cur_;
  // For "-1 + 2j" this yields a BinOp of UnaryOp(1) and 2j, both starting at the '-'.
  if (!at(Tok::Number) || !is_imaginary(text_of(tok())))
    fail("imaginary number required in complex literal");
  Expr* imag = make<Constant>(Constant{{ExprKind::Constant, 0, offset()}, ConstKind::Number, {}});
  ++cur_;
  return make<BinOp>(BinOp{{ExprKind::BinOp, 0, start}, e, imag});
}

// NAME ('.' NAME)+ — a value pattern or the class of a class pattern.
Expr* Parser::dotted_value() {
  uint32_t start = offset();
  Expr* e = make<Name>(Name{{ExprKind::Name, 0, start}, expect_name("invalid pattern")});
  // Each further name wraps the previous node: "a.b.c" is Attribute(Attribute(Name a, b), c),
  // every node starting at "a".
  while (accept(Tok::Dot)) {
    std::string_view attr = expect_name("expected a name after '.'");
    e = make<Attribute>(Attribute{{ExprKind::Attribute, 0, start}, e, attr});
  }
  return e;
}

// A mapping key: a literal or a dotted value.
Expr* Parser::literal_expr() {
  uint32_t start = offset();
  switch (kind()) {
    case Tok::Number:
    case Tok::Minus:
      return signed_number();
    case Tok::String:
    case Tok::FStringStart:
      // An f-string here parses; the compiler, not the parser, rejects it.
      return strings();
    case Tok::KwNone:
    case Tok::KwTrue:
    case Tok::KwFalse: {
      ConstKind k = keyword_constant(kind());
      ++cur_;
      return make<Constant>(Constant{{ExprKind::Constant, 0, start}, k, {}});
    }
    case Tok::Name:
      // A bare name is a capture, not a value, so it is no valid key.
      if (peek_kind() == Tok::Dot) return dotted_value();
      [[fallthrough]];
    default:
      fail("invalid pattern");
  }
}

Pattern* Parser::closed_pattern() {
  uint32_t start = offset();
  switch (kind()) {
    case Tok::Number:
    case Tok::Minus:
    case Tok::String:
    case Tok::FStringStart:
      // None, True and False go to MatchSingleton below, not through literal_expr.
      return make<MatchValue>(MatchValue{{PatternKind::MatchValue, start}, literal_expr()});
    case Tok::KwNone:
    case Tok::KwTrue:
    case Tok::KwFalse: {
      ConstKind k = keyword_constant(kind());
      ++cur_;
      return make<MatchSingleton>(MatchSingleton{{PatternKind::MatchSingleton, start}, k});
    }
    case Tok::Name: {
      if (peek_kind() == Tok::Dot) {
        Expr* value = dotted_value();
        // A dotted name followed by '(' is the class of a class pattern, as in "case
        // mod.Point(x=0):".
        if (accept(Tok::LPar)) return class_pattern(value, start);
        return make<MatchValue>(MatchValue{{PatternKind::MatchValue, start}, value});
      }
      std::string_view name = identifier(tok());
      ++cur_;
      if (accept(Tok::LPar)) {
        Expr* cls = make<Name>(Name{{ExprKind::Name, 0, start}, name});
        return class_pattern(cls, start);
      }
      // "_" alone is the wildcard and binds nothing; a class named "_" is kept above, since this
      // test comes after the '(' check.
      if (name == "_") name = {};
      return make<MatchAs>(MatchAs{{PatternKind::MatchAs, start}, nullptr, name});
    }
    case Tok::LPar: {
      ++cur_;
      // "()" is the empty sequence pattern.
      if (accept(Tok::RPar))
        return make<MatchSequence>(MatchSequence{{PatternKind::MatchSequence, start}, {}});
      Pattern* first = maybe_star_pattern();
      // One pattern in parentheses with no comma is just grouping: "(p)" is p itself.
      if (accept(Tok::RPar)) {
        if (first->kind == PatternKind::MatchStar) fail_at("invalid pattern", first->offset);
        return first;
      }
      if (!at(Tok::Comma)) fail("invalid pattern");
      size_t mark = patterns_.size();
      patterns_.push_back(first);
      while (accept(Tok::Comma)) {
        // "(a,)" is a sequence of one pattern: the trailing comma ends the loop before ')'.
        if (at(Tok::RPar)) break;
        patterns_.push_back(maybe_star_pattern());
      }
      expect(Tok::RPar, "expected ')'");
      return make<MatchSequence>(
          MatchSequence{{PatternKind::MatchSequence, start}, take(patterns_, mark)});
    }
    case Tok::LSqb: {
      ++cur_;
      size_t mark = patterns_.size();
      // "[]" gives an empty sequence; a missing comma ends the loop, so a trailing comma is
      // allowed and ']' must follow.
      while (!at(Tok::RSqb)) {
        patterns_.push_back(maybe_star_pattern());
        if (!accept(Tok::Comma)) break;
      }
      expect(Tok::RSqb, "expected ']'");
      return make<MatchSequence>(
          MatchSequence{{PatternKind::MatchSequence, start}, take(patterns_, mark)});
    }
    case Tok::LBrace:
      return mapping_pattern();
    default:
      fail("invalid pattern");
  }
}

Pattern* Parser::mapping_pattern() {
  uint32_t start = offset();
  // closed_pattern only dispatches here at '{', so the brace is known.
  ++cur_;  // {
  // Keys go onto exprs_ and their values onto patterns_ in pairs, so both lists end up the same
  // length.
  size_t kmark = exprs_.size();
  size_t pmark = patterns_.size();
  std::string_view rest;
  while (!at(Tok::RBrace)) {
    if (accept(Tok::DoubleStar)) {
      rest = expect_name("expected a name after '**'");
      if (rest == "_") fail("invalid pattern");
      // After "**rest" only an optional comma may come, then the '}', so the rest name is always
      // last.
      accept(Tok::Comma);
      break;
    }
    exprs_.push_back(literal_expr());
    expect(Tok::Colon, "expected ':'");
    patterns_.push_back(pattern());
    if (!accept(Tok::Comma)) break;
  }
  expect(Tok::RBrace, "expected '}'");
  MatchMapping* m =
      make<MatchMapping>(MatchMapping{{PatternKind::MatchMapping, start}, {}, {}, rest});
  // Nested patterns take their own items off these stacks before returning, so the entries from
  // each mark on are this mapping's alone.
  m->keys = take(exprs_, kmark);
  m->patterns = take(patterns_, pmark);
  return m;
}

// After "cls(": positional patterns, then keyword patterns; consumes ')'.
Pattern* Parser::class_pattern(Expr* cls, uint32_t start) {
  // Positional patterns come first, so the keyword patterns follow them on
  // the same stack, from `kmark` on.
  size_t pmark = patterns_.size();
  size_t nmark = names_.size();
  while (!at(Tok::RPar)) {
    if (at(Tok::Name) && peek_kind() == Tok::Equal) {
      names_.push_back(identifier(tok()));
      // Steps over the keyword's name and its '=' together.
      cur_ += 2;
      patterns_.push_back(pattern());
    } else {
      // "C(x=1, 2)" fails here: once a keyword pattern is pushed, a positional one may not follow.
      if (names_.size() > nmark) fail("positional patterns follow keyword patterns");
      patterns_.push_back(pattern());
    }
    if (!accept(Tok::Comma)) break;
  }
  expect(Tok::RPar, "expected ')'");
  MatchClass* c = make<MatchClass>(MatchClass{{PatternKind::MatchClass, start}, cls, {}, {}, {}});
  // For "C(a, b, x=c)": pmark is 0, three patterns and one name are pushed, so kmark = 3 - 1 = 2.
  size_t kmark = patterns_.size() - (names_.size() - nmark);
  // The keyword patterns lie on top of the stack, so they are taken first, which leaves the
  // positional ones for the next take.
  c->kwd_patterns = take(patterns_, kmark);
  c->patterns = take(patterns_, pmark);
  c->kwd_attrs = take(names_, nmark);
  return c;
}

}  // namespace gyx::py
