// Expressions: precedence climbing for binary operators, recursive descent
// for the rest, strings and f-strings.
#include <array>
#include <string>

#include "parser/parser_impl.h"
#include "parser/string_literal.h"

namespace gyx::py {

bool Parser::starts_expression(Tok k) const {
  switch (k) {
    case Tok::Name:
    case Tok::Number:
    case Tok::String:
    case Tok::FStringStart:
    case Tok::LPar:
    case Tok::LSqb:
    case Tok::LBrace:
    case Tok::Minus:
    case Tok::Plus:
    case Tok::Tilde:
    case Tok::KwNot:
    case Tok::KwLambda:
    case Tok::KwAwait:
    case Tok::KwNone:
    case Tok::KwTrue:
    case Tok::KwFalse:
    case Tok::Ellipsis:
      return true;
    default:
      return false;
  }
}

Expr* Parser::make_sequence(ExprKind kind, uint32_t off, size_t mark) {
  // The elements of a tuple or list may be targets, which the checks walk.
  ExprList elts =
      kind == ExprKind::Tuple || kind == ExprKind::List ? keep(exprs_, mark) : take(exprs_, mark);
  return make<SequenceExpr>(SequenceExpr{{kind, 0, off}, elts});
}

// star_expression (',' star_expression)* [','] — a tuple when there is a comma.
Expr* Parser::star_expressions() {
  uint32_t start = offset();
  Expr* first = star_expression();
  if (!at(Tok::Comma)) return first;
  return tuple_after(first, start);
}

Expr* Parser::tuple_after(Expr* first, uint32_t start) {
  Elements items = elements();
  add_element(&items, first);
  while (accept(Tok::Comma)) {
    if (!starts_expression(kind()) && !at(Tok::Star)) break;
    add_element(&items, star_expression());
  }
  return make_sequence(ExprKind::Tuple, start, items.mark);
}

// '*' bitwise_or, at a '*'.
Expr* Parser::starred() {
  uint32_t start = offset();
  advance();
  Nest nest(this);
  Expr* value = binary(1);
  return make<UnaryExpr>(UnaryExpr{{ExprKind::Starred, 0, start}, value});
}

Expr* Parser::star_expression() {
  return at(Tok::Star) ? starred() : expression();
}

Expr* Parser::named_expression() {
  if (at(Tok::Name) && peek_kind() == Tok::ColonEqual) {
    uint32_t start = offset();
    Name* target = make<Name>(Name{{ExprKind::Name, 0, start}, identifier(tok())});
    advance(2);
    Expr* value = expression();
    return make<NamedExpr>(NamedExpr{{ExprKind::NamedExpr, 0, start}, target, value});
  }
  Expr* e = expression();
  if (at(Tok::ColonEqual)) fail("cannot use assignment expressions with this expression");
  return e;
}

namespace {

constexpr uint64_t token_bit(Tok k) {
  return uint64_t{1} << static_cast<unsigned>(k);
}

// Tokens that no level of an expression continues with: what follows a
// whole operand (an argument, an element, a value, an index).
constexpr uint64_t kEndsOperand =
    token_bit(Tok::Comma) | token_bit(Tok::RPar) | token_bit(Tok::RSqb) | token_bit(Tok::RBrace) |
    token_bit(Tok::Colon) | token_bit(Tok::Equal) | token_bit(Tok::Newline) | token_bit(Tok::Semi);
// Tokens that are a whole atom on their own (a string when no other string
// follows it: the tokens that end an operand are none).
constexpr uint64_t kLoneAtom = token_bit(Tok::Name) | token_bit(Tok::Number) |
                               token_bit(Tok::String) | token_bit(Tok::KwNone) |
                               token_bit(Tok::KwTrue) | token_bit(Tok::KwFalse) |
                               token_bit(Tok::Ellipsis);

bool in_set(uint64_t set, Tok k) {
  unsigned bit = static_cast<unsigned>(k);
  return bit < 64 && ((set >> bit) & 1) != 0;
}

// Tokens that a factor starts with but a primary does not ('not' aside,
// which starts an inversion).
bool is_prefix_operator(Tok k) {
  return k == Tok::Minus || k == Tok::Plus || k == Tok::Tilde || k == Tok::KwAwait;
}

// What an operator after an operand asks of the levels of an expression:
// kArithmetic, one of the binary operators or '**' (the levels from the
// bitwise or down); kLogical, a comparison, 'not' (of 'not in'), 'and' or
// 'or' (the levels from the disjunction down to the comparison).
enum : unsigned { kArithmetic = 1, kLogical = 2 };

constexpr std::array<uint8_t, 256> make_operator_roles() {
  std::array<uint8_t, 256> roles{};
  for (Tok k : {Tok::VBar, Tok::CircumFlex, Tok::Amper, Tok::LeftShift, Tok::RightShift, Tok::Plus,
                Tok::Minus, Tok::Star, Tok::Slash, Tok::DoubleSlash, Tok::Percent, Tok::At,
                Tok::DoubleStar})
    roles[static_cast<uint8_t>(k)] = kArithmetic;
  for (Tok k : {Tok::EqEqual, Tok::NotEqual, Tok::Less, Tok::LessEqual, Tok::Greater,
                Tok::GreaterEqual, Tok::KwIn, Tok::KwIs, Tok::KwNot, Tok::KwAnd, Tok::KwOr})
    roles[static_cast<uint8_t>(k)] = kLogical;
  return roles;
}
constexpr std::array<uint8_t, 256> kOperatorRoles = make_operator_roles();

unsigned operator_role(Tok k) {
  return kOperatorRoles[static_cast<uint8_t>(k)];
}

}  // namespace

inline bool Parser::at_lone_atom() const {
  return in_set(kLoneAtom, kind()) && in_set(kEndsOperand, peek_kind());
}

Expr* Parser::star_named_expression() {
  // A lone atom, the commonest element of a display, as expression would
  // take it, and without entering it (nor named_expression): the depth
  // that it would count is checked all the same.
  if (at_lone_atom() && depth_ < kMaxNestingDepth) return lone_atom();
  return at(Tok::Star) ? starred() : named_expression();
}

Expr* Parser::expression() {
  Nest nest(this);
  Tok k = kind();
  if (k == Tok::KwLambda) return lambda();
  // A lone name, number, string or constant, the commonest operand, needs
  // none of the levels below (operators, calls, subscripts): the atom is the
  // whole expression.
  if (at_lone_atom()) return lone_atom();
  uint32_t start = offset();
  Expr* body;
  if (k == Tok::KwNot) {
    body = disjunction();
  } else {
    // The operand starts with a factor, most often a bare primary (a call,
    // an attribute, a subscript...): parse it first, then enter only the
    // levels of operators that the next token asks for.
    Expr* lead = is_prefix_operator(k) ? factor() : primary();
    body = operator_levels(Lead{lead, start});
  }
  if (!at(Tok::KwIf)) return body;
  advance();
  Expr* test = disjunction();
  expect(Tok::KwElse, "expected 'else' after 'if' expression");
  Expr* orelse = expression();
  return make<IfExp>(IfExp{{ExprKind::IfExp, 0, start}, test, body, orelse});
}

// The levels from the disjunction down to the power, started from a factor
// already parsed. Each level hands back an operand that no operator of its
// own follows, so a level is entered only when the next token is one of
// the operators that it or a level below it takes.
Expr* Parser::operator_levels(Lead lead) {
  unsigned role = operator_role(kind());
  if (role == 0) return lead.expr;
  if (role & kArithmetic) {
    lead.expr = binary(1, lead);
    if ((operator_role(kind()) & kLogical) == 0) return lead.expr;
  }
  return disjunction(lead);
}

Expr* Parser::disjunction(Lead lead) {
  uint32_t start = lead.expr ? lead.start : offset();
  Expr* first = conjunction(lead);
  if (!at(Tok::KwOr)) return first;
  size_t mark = exprs_.size();
  const Arena::Mark room = arena_->mark();
  add_unread(first, room);
  while (accept(Tok::KwOr)) add_unread(conjunction(), room);
  return make<SequenceExpr>(SequenceExpr{{ExprKind::BoolOp, 0, start}, take(exprs_, mark)});
}

Expr* Parser::conjunction(Lead lead) {
  uint32_t start = lead.expr ? lead.start : offset();
  Expr* first = inversion(lead);
  if (!at(Tok::KwAnd)) return first;
  size_t mark = exprs_.size();
  const Arena::Mark room = arena_->mark();
  add_unread(first, room);
  while (accept(Tok::KwAnd)) add_unread(inversion(), room);
  return make<SequenceExpr>(SequenceExpr{{ExprKind::BoolOp, 0, start}, take(exprs_, mark)});
}

Expr* Parser::inversion(Lead lead) {
  if (!lead.expr && at(Tok::KwNot)) {
    uint32_t start = offset();
    advance();
    Nest nest(this);
    Expr* operand = inversion();
    return make<UnaryExpr>(UnaryExpr{{ExprKind::UnaryOp, 0, start}, operand});
  }
  return comparison(lead);
}

Expr* Parser::comparison(Lead lead) {
  uint32_t start = lead.expr ? lead.start : offset();
  Expr* left = binary(1, lead);
  if (operator_role(kind()) != kLogical) return left;
  size_t mark = exprs_.size();
  const Arena::Mark room = arena_->mark();
  bool compared = false;
  for (;;) {
    switch (kind()) {
      case Tok::EqEqual:
      case Tok::NotEqual:
      case Tok::Less:
      case Tok::LessEqual:
      case Tok::Greater:
      case Tok::GreaterEqual:
      case Tok::KwIn:
        advance();
        break;
      case Tok::KwIs:
        advance();
        accept(Tok::KwNot);
        break;
      case Tok::KwNot:
        if (peek_kind() != Tok::KwIn) goto done;
        advance(2);
        break;
      default:
        goto done;
    }
    if (!compared) add_unread(left, room);
    compared = true;
    add_unread(binary_operand(1), room);
  }
done:
  if (!compared) return left;
  return make<SequenceExpr>(SequenceExpr{{ExprKind::Compare, 0, start}, take(exprs_, mark)});
}

namespace {

// Binding power of a binary operator token; 0 when it is none.
inline int binary_precedence(Tok k) {
  switch (k) {
    case Tok::VBar:
      return 1;
    case Tok::CircumFlex:
      return 2;
    case Tok::Amper:
      return 3;
    case Tok::LeftShift:
    case Tok::RightShift:
      return 4;
    case Tok::Plus:
    case Tok::Minus:
      return 5;
    case Tok::Star:
    case Tok::Slash:
    case Tok::DoubleSlash:
    case Tok::Percent:
    case Tok::At:
      return 6;
    default:
      return 0;
  }
}

}  // namespace

// Left-associative binary operators from '|' (1) to '*' (6), by precedence
// climbing: a chain of one level is a loop, not a recursion.
Expr* Parser::binary(int min_prec, Lead lead) {
  uint32_t start = lead.expr ? lead.start : offset();
  Expr* left = !lead.expr ? factor() : at(Tok::DoubleStar) ? power(lead) : lead.expr;
  const Arena::Mark room = arena_->mark();
  for (;;) {
    int prec = binary_precedence(kind());
    if (prec < min_prec || prec == 0) return left;
    advance();
    Expr* right = binary_operand(prec + 1);
    left = build_ ? make<BinOp>(BinOp{{ExprKind::BinOp, 0, start}, left, right})
                  : checked_link(room, ExprKind::BinOp, start);
  }
}

// binary(min_prec) without a lead, for an operand: the commonest one, a
// primary that no operator binding at least as tight follows, skips the
// levels. A min_prec past the last level (7) parses a factor.
Expr* Parser::binary_operand(int min_prec) {
  if (is_prefix_operator(kind())) return binary(min_prec);
  uint32_t start = offset();
  Expr* e = primary();
  Tok k = kind();
  if (k != Tok::DoubleStar && binary_precedence(k) < min_prec) return e;
  return binary(min_prec, Lead{e, start});
}

Expr* Parser::factor(Lead lead) {
  Tok k = kind();
  if (!lead.expr && (k == Tok::Minus || k == Tok::Plus || k == Tok::Tilde)) {
    uint32_t start = offset();
    advance();
    Nest nest(this);
    Expr* operand = factor();
    return make<UnaryExpr>(UnaryExpr{{ExprKind::UnaryOp, 0, start}, operand});
  }
  return power(lead);
}

Expr* Parser::power(Lead lead) {
  uint32_t start = lead.expr ? lead.start : offset();
  Expr* base;
  if (lead.expr) {
    base = lead.expr;
  } else if (at(Tok::KwAwait)) {
    advance();
    Expr* value = primary();
    base = make<UnaryExpr>(UnaryExpr{{ExprKind::Await, 0, start}, value});
  } else {
    base = primary();
  }
  if (!at(Tok::DoubleStar)) return base;
  advance();
  Nest nest(this);
  Expr* exponent = factor();
  return make<BinOp>(BinOp{{ExprKind::BinOp, 0, start}, base, exponent});
}

Expr* Parser::trailers(Expr* e, uint32_t start) {
  const Arena::Mark room = arena_->mark();
  for (;;) {
    switch (kind()) {
      case Tok::Dot: {
        advance();
        std::string_view attr = expect_name("expected an attribute name after '.'");
        e = build_ ? make<Attribute>(Attribute{{ExprKind::Attribute, 0, start}, e, attr})
                   : checked_link(room, ExprKind::Attribute, start);
        break;
      }
      case Tok::LPar: {
        advance();
        // Checked, the call takes the place of the link before it; its
        // arguments, dropped one by one, leave nothing after it.
        if (!build_) arena_->rewind(room);
        Call* call = make<Call>(Call{{ExprKind::Call, 0, start}, build_ ? e : nullptr, {}, {}});
        call_arguments(&call->args, &call->keywords, true);
        e = call;
        break;
      }
      case Tok::LSqb: {
        advance();
        Expr* slice = slices();
        expect(Tok::RSqb, "expected ']'");
        e = build_ ? make<Subscript>(Subscript{{ExprKind::Subscript, 0, start}, e, slice})
                   : checked_link(room, ExprKind::Subscript, start);
        break;
      }
      default:
        return e;
    }
  }
}

// Arguments of a call or class bases, after '('; consumes the ')'.
void Parser::call_arguments(ExprList* args, std::span<Keyword>* keywords, bool allow_genexp) {
  size_t mark = exprs_.size();
  size_t kmark = keywords_.size();
  const Arena::Mark room = arena_->mark();
  auto add_keyword = [&](const Keyword& k) {
    if (build_) keywords_.push_back(k);
    else arena_->rewind(room);
  };
  bool seen_keyword = false, seen_double_star = false, bare_genexp = false;
  size_t count = 0;
  bool trailing_comma = false;
  while (!at(Tok::RPar)) {
    uint32_t start = offset();
    ++count;
    trailing_comma = false;
    Tok k = kind();
    if (in_set(kLoneAtom, k) && (peek_kind() == Tok::Comma || peek_kind() == Tok::RPar) &&
        !seen_keyword && !seen_double_star && depth_ < kMaxNestingDepth) {
      // A lone name, number, string or constant, the commonest argument, as
      // expression would take it, and without entering it: the depth that
      // it would count is checked all the same.
      add_unread(lone_atom(), room);
    } else if (accept(Tok::Star)) {
      if (seen_double_star)
        fail_at("iterable argument unpacking follows keyword argument unpacking", start);
      Nest nest(this);
      Expr* value = expression();
      add_unread(make<UnaryExpr>(UnaryExpr{{ExprKind::Starred, 0, start}, value}), room);
    } else if (accept(Tok::DoubleStar)) {
      add_keyword(Keyword{{}, expression(), start});
      seen_double_star = true;
    } else if (at(Tok::Name) && peek_kind() == Tok::Equal) {
      std::string_view name = identifier(tok());
      advance(2);
      add_keyword(Keyword{name, expression(), start});
      seen_keyword = true;
    } else {
      Expr* e = named_expression();
      if (at(Tok::KwFor) || (at(Tok::KwAsync) && peek_kind() == Tok::KwFor)) {
        if (!allow_genexp) fail("invalid syntax");
        if (e->kind == ExprKind::Starred)
          fail_at("iterable unpacking cannot be used in comprehension", e->offset);
        std::span<Comprehension> gens = comprehension_clauses();
        e = make<Comp>(Comp{{ExprKind::GeneratorExp, 0, start}, e, nullptr, gens});
        bare_genexp = true;
      }
      if (seen_double_star)
        fail_at("positional argument follows keyword argument unpacking", start);
      if (seen_keyword) fail_at("positional argument follows keyword argument", start);
      add_unread(e, room);
    }
    if (!accept(Tok::Comma)) break;
    trailing_comma = true;
  }
  if (bare_genexp && (count > 1 || trailing_comma))
    fail("Generator expression must be parenthesized");
  expect(Tok::RPar, "invalid syntax");
  *args = take(exprs_, mark);
  *keywords = take(keywords_, kmark);
}

Expr* Parser::slices() {
  uint32_t start = offset();
  Expr* first = slice_item();
  if (!at(Tok::Comma) && first->kind != ExprKind::Starred) return first;
  Elements items = elements();
  add_element(&items, first);
  while (accept(Tok::Comma)) {
    if (at(Tok::RSqb)) break;
    add_element(&items, slice_item());
  }
  return make_sequence(ExprKind::Tuple, start, items.mark);
}

Expr* Parser::slice_item() {
  uint32_t start = offset();
  if (accept(Tok::Star)) {
    Nest nest(this);
    Expr* value = expression();
    return make<UnaryExpr>(UnaryExpr{{ExprKind::Starred, 0, start}, value});
  }
  Expr* lower = nullptr;
  if (!at(Tok::Colon)) {
    lower = named_expression();
    if (!at(Tok::Colon)) return lower;
    if (lower->kind == ExprKind::NamedExpr && !(lower->flags & kParenthesized))
      fail("invalid syntax");
  }
  advance();  // :
  Expr* upper = nullptr;
  Expr* step = nullptr;
  if (!at(Tok::Colon) && !at(Tok::Comma) && !at(Tok::RSqb)) upper = expression();
  if (accept(Tok::Colon)) {
    if (!at(Tok::Comma) && !at(Tok::RSqb)) step = expression();
  }
  return make<Slice>(Slice{{ExprKind::Slice, 0, start}, lower, upper, step});
}

std::span<Comprehension> Parser::comprehension_clauses() {
  size_t mark = comps_.size();
  const Arena::Mark room = arena_->mark();
  for (;;) {
    bool is_async = false;
    if (at(Tok::KwAsync) && peek_kind() == Tok::KwFor) {
      is_async = true;
      advance();
    }
    if (!accept(Tok::KwFor)) break;
    Expr* target = target_list(false);
    check_targets(target, false);
    expect(Tok::KwIn, "expected 'in'");
    Expr* iter = disjunction();
    size_t emark = exprs_.size();
    const Arena::Mark if_room = arena_->mark();
    while (accept(Tok::KwIf)) add_unread(disjunction(), if_room);
    if (build_) comps_.push_back(Comprehension{target, iter, take(exprs_, emark), is_async});
    else arena_->rewind(room);
  }
  return take(comps_, mark);
}

Expr* Parser::atom() {
  const uint32_t start = offset();
  ConstKind constant;
  switch (kind()) {
    case Tok::Name:
      return name_atom();
    case Tok::Number:
      constant = ConstKind::Number;
      break;
    case Tok::KwTrue:
      constant = ConstKind::True;
      break;
    case Tok::KwFalse:
      constant = ConstKind::False;
      break;
    case Tok::KwNone:
      constant = ConstKind::None;
      break;
    case Tok::Ellipsis:
      constant = ConstKind::Ellipsis;
      break;
    case Tok::String:
    case Tok::FStringStart:
      return strings();
    case Tok::LPar:
      return paren_atom();
    case Tok::LSqb:
      return list_atom();
    case Tok::LBrace:
      return brace_atom();
    default:
      fail_unexpected();
  }
  step_over_atom();
  return make<Constant>(Constant{{ExprKind::Constant, 0, start}, constant, {}});
}

Expr* Parser::paren_atom() {
  uint32_t open = offset();
  advance();
  if (accept(Tok::RPar)) {
    Expr* e = make<SequenceExpr>(SequenceExpr{{ExprKind::Tuple, kParenthesized, open}, {}});
    return e;
  }
  if (at(Tok::KwYield)) {
    Expr* e = yield_expression();
    expect(Tok::RPar, "expected ')'");
    e->flags |= kParenthesized;
    return e;
  }
  Expr* first = star_named_expression();
  if (at(Tok::KwFor) || (at(Tok::KwAsync) && peek_kind() == Tok::KwFor)) {
    if (first->kind == ExprKind::Starred)
      fail_at("iterable unpacking cannot be used in comprehension", first->offset);
    std::span<Comprehension> gens = comprehension_clauses();
    expect(Tok::RPar, "expected ')'");
    return make<Comp>(Comp{{ExprKind::GeneratorExp, kParenthesized, open}, first, nullptr, gens});
  }
  if (accept(Tok::RPar)) {
    if (first->kind == ExprKind::Starred)
      fail_at("cannot use starred expression here", first->offset);
    first->flags |= kParenthesized;
    return first;
  }
  if (!at(Tok::Comma)) fail("invalid syntax");
  Elements items = elements();
  add_element(&items, first);
  while (accept(Tok::Comma)) {
    if (at(Tok::RPar)) break;
    add_element(&items, star_named_expression());
  }
  expect(Tok::RPar, "expected ')'");
  Expr* e = make_sequence(ExprKind::Tuple, open, items.mark);
  e->flags |= kParenthesized;
  return e;
}

Expr* Parser::list_atom() {
  uint32_t open = offset();
  advance();
  if (accept(Tok::RSqb)) return make_sequence(ExprKind::List, open, exprs_.size());
  Expr* first = star_named_expression();
  if (at(Tok::KwFor) || (at(Tok::KwAsync) && peek_kind() == Tok::KwFor)) {
    if (first->kind == ExprKind::Starred)
      fail_at("iterable unpacking cannot be used in comprehension", first->offset);
    std::span<Comprehension> gens = comprehension_clauses();
    expect(Tok::RSqb, "expected ']'");
    return make<Comp>(Comp{{ExprKind::ListComp, 0, open}, first, nullptr, gens});
  }
  Elements items = elements();
  add_element(&items, first);
  while (accept(Tok::Comma)) {
    if (at(Tok::RSqb)) break;
    add_element(&items, star_named_expression());
  }
  expect(Tok::RSqb, "expected ']'");
  return make_sequence(ExprKind::List, open, items.mark);
}

Expr* Parser::brace_atom() {
  uint32_t open = offset();
  advance();
  if (accept(Tok::RBrace)) return make<Dict>(Dict{{ExprKind::Dict, 0, open}, {}, {}});
  // The first entry decides between a dict and a set.
  Expr* first_key = nullptr;
  Expr* first_value = nullptr;
  bool is_dict;
  if (accept(Tok::DoubleStar)) {
    is_dict = true;
    Nest nest(this);
    first_value = binary(1);
  } else {
    first_key = star_named_expression();
    is_dict = at(Tok::Colon);
    if (is_dict) {
      if (first_key->kind == ExprKind::Starred)
        fail_at("cannot use a starred expression in a dictionary key", first_key->offset);
      if (first_key->kind == ExprKind::NamedExpr && !(first_key->flags & kParenthesized))
        fail("invalid syntax");
      advance();
      first_value = expression();
    }
  }
  if (at(Tok::KwFor) || (at(Tok::KwAsync) && peek_kind() == Tok::KwFor)) {
    if (is_dict && !first_key) fail_at("dict unpacking cannot be used in dict comprehension", open);
    if (!is_dict && first_key->kind == ExprKind::Starred)
      fail_at("iterable unpacking cannot be used in comprehension", first_key->offset);
    std::span<Comprehension> gens = comprehension_clauses();
    expect(Tok::RBrace, "expected '}'");
    if (is_dict)
      return make<Comp>(Comp{{ExprKind::DictComp, 0, open}, first_key, first_value, gens});
    return make<Comp>(Comp{{ExprKind::SetComp, 0, open}, first_key, nullptr, gens});
  }
  size_t mark = exprs_.size();
  const Arena::Mark room = arena_->mark();
  if (!is_dict) {
    add_unread(first_key, room);
    while (accept(Tok::Comma)) {
      if (at(Tok::RBrace)) break;
      add_unread(star_named_expression(), room);
    }
    expect(Tok::RBrace, "expected '}'");
    return make_sequence(ExprKind::Set, open, mark);
  }
  // Entries go on as key, value pairs (a null key for **), in a checked
  // expression not at all.
  auto add_entry = [&](Expr* key, Expr* value) {
    if (build_) {
      exprs_.push_back(key);
      exprs_.push_back(value);
    } else {
      arena_->rewind(room);
    }
  };
  add_entry(first_key, first_value);
  while (accept(Tok::Comma)) {
    if (at(Tok::RBrace)) break;
    if (accept(Tok::DoubleStar)) {
      Nest nest(this);
      add_entry(nullptr, binary(1));
    } else {
      Expr* key = expression();
      expect(Tok::Colon, "':' expected after dictionary key");
      add_entry(key, expression());
    }
  }
  expect(Tok::RBrace, "expected '}'");
  if (!build_) return make<Dict>(Dict{{ExprKind::Dict, 0, open}, {}, {}});
  // Entries were pushed as key, value pairs; split them.
  size_t n = (exprs_.size() - mark) / 2;
  Expr** keys = static_cast<Expr**>(arena_->allocate(sizeof(Expr*) * n, alignof(Expr*)));
  Expr** values = static_cast<Expr**>(arena_->allocate(sizeof(Expr*) * n, alignof(Expr*)));
  for (size_t k = 0; k < n; ++k) {
    keys[k] = exprs_[mark + 2 * k];
    values[k] = exprs_[mark + 2 * k + 1];
  }
  exprs_.resize(mark);
  return make<Dict>(Dict{{ExprKind::Dict, 0, open}, ExprList(keys, n), ExprList(values, n)});
}

Expr* Parser::lambda() {
  uint32_t start = offset();
  advance();
  Arguments args = parameters(Tok::Colon, true);
  advance();  // :
  Expr* body = expression();
  return make<Lambda>(Lambda{{ExprKind::Lambda, 0, start}, args, body});
}

Expr* Parser::yield_expression() {
  uint32_t start = offset();
  advance();  // yield
  Nest nest(this);
  if (accept(Tok::KwFrom)) {
    Expr* value = expression();
    return make<UnaryExpr>(UnaryExpr{{ExprKind::YieldFrom, 0, start}, value});
  }
  Expr* value = (starts_expression(kind()) || at(Tok::Star)) ? star_expressions() : nullptr;
  return make<UnaryExpr>(UnaryExpr{{ExprKind::Yield, 0, start}, value});
}

namespace {

// The text between the prefix-and-quotes of a String token.
std::string_view literal_body(std::string_view text, const Token& t) {
  size_t q = 0;
  while (text[t.start + q] != '\'' && text[t.start + q] != '"') ++q;
  size_t ql = (t.flags & kStrTriple) ? 3 : 1;
  return text.substr(t.start + q + ql, t.end - t.start - q - 2 * ql);
}

}  // namespace

// Adjacent string literals: one Constant (str or bytes, value decoded and
// joined), or a JoinedStr / TemplateStr when an f-string or t-string is
// among them, whose parts are the joined literal text between replacement
// fields (Constants) and the fields (FormattedValues).
Expr* Parser::strings() {
  uint32_t start = offset();
  if (at(Tok::String) && peek_kind() != Tok::String && peek_kind() != Tok::FStringStart) {
    // The common case: one literal without escapes is its own value (and
    // in a checked body, where no value is read, it needs nothing more).
    const Token t = tok();
    bool bytes = (t.flags & kStrBytes) != 0;
    if (!(t.flags & kStrNeedsDecoding) &&
        (!bytes || literal_is_verbatim(literal_body(text_, t), true))) {
      step_over_atom();
      return make<Constant>(
          Constant{{ExprKind::Constant, 0, start},
                   bytes ? ConstKind::Bytes : ConstKind::Str,
                   bytes || !build_ ? std::string_view{} : literal_body(text_, t)});
    }
  }
  bool any_bytes = false, any_text = false, any_f = false, any_t = false;
  std::string pending;
  uint32_t pending_at = start;
  size_t mark = exprs_.size();
  while (at(Tok::String) || at(Tok::FStringStart)) {
    const Token t = tok();
    if (t.kind == Tok::String) {
      bool bytes = (t.flags & kStrBytes) != 0;
      (bytes ? any_bytes : any_text) = true;
      if (pending.empty()) pending_at = t.start;
      std::string_view body = literal_body(text_, t);
      const char* err = nullptr;
      size_t err_at = 0;
      // Unread values are not decoded; only a literal with escapes, or of
      // bytes (ASCII only), can hold an error, and it is checked.
      bool check_only = !build_ || bytes;
      if ((build_ || bytes || (t.flags & kStrNeedsDecoding)) &&
          !decode_literal(body, (t.flags & kStrRaw) != 0, bytes, check_only ? nullptr : &pending,
                          &err, &err_at)) {
        fail_at(std::string("(unicode error) ") + err,
                static_cast<uint32_t>(static_cast<size_t>(body.data() - text_.data()) + err_at));
      }
      advance();
    } else {
      ((t.flags & kStrTemplate) ? any_t : any_f) = true;
      advance();
      fstring_parts(&pending, &pending_at, false);
    }
  }
  if (any_bytes && (any_text || any_f || any_t))
    fail_at("cannot mix bytes and nonbytes literals", start);
  if (any_t && (any_text || any_f))
    fail_at("cannot mix t-string literals with string or bytes literals", start);
  if (!any_f && !any_t) {
    if (any_bytes)
      return make<Constant>(Constant{{ExprKind::Constant, 0, start}, ConstKind::Bytes, {}});
    return make<Constant>(
        Constant{{ExprKind::Constant, 0, start}, ConstKind::Str, arena_->copy_text(pending)});
  }
  flush_literal(&pending, pending_at);
  return make<SequenceExpr>(SequenceExpr{
      {any_t ? ExprKind::TemplateStr : ExprKind::JoinedStr, 0, start}, take(exprs_, mark)});
}

void Parser::flush_literal(std::string* pending, uint32_t at) {
  if (pending->empty()) return;
  exprs_.push_back(make<Constant>(
      Constant{{ExprKind::Constant, 0, at}, ConstKind::Str, arena_->copy_text(*pending)}));
  pending->clear();
}

// Appends the value of an f-string's literal text: "{{" and "}}" stand for
// one brace, then escapes are resolved as in any literal.
void Parser::append_fstring_text(const Token& t, std::string* pending) {
  std::string_view text = text_of(t);
  // An unread value is not decoded: only an escape can be wrong.
  bool raw = (t.flags & kStrRaw) != 0;
  if (!build_ && (raw || text.find('\\') == std::string_view::npos)) return;
  std::string collapsed;
  if (text.find("{{") != std::string_view::npos || text.find("}}") != std::string_view::npos) {
    for (size_t k = 0; k < text.size(); ++k) {
      collapsed.push_back(text[k]);
      if ((text[k] == '{' || text[k] == '}') && k + 1 < text.size() && text[k + 1] == text[k]) ++k;
    }
    text = collapsed;
  }
  const char* err = nullptr;
  size_t err_at = 0;
  if (!decode_literal(text, raw, false, build_ ? pending : nullptr, &err, &err_at)) {
    fail_at(std::string("(unicode error) ") + err,
            t.start + static_cast<uint32_t>(std::min(err_at, text.size())));
  }
}

// The parts of one f-string after its FStringStart, through its FStringEnd,
// or of a format specifier, up to (not through) its closing '}'. Literal text
// gathers in `*pending` (which may hold text of earlier adjacent literals),
// and is flushed as a Constant before each replacement field.
void Parser::fstring_parts(std::string* pending, uint32_t* pending_at, bool in_spec) {
  // In a checked expression no literal text gathers (see
  // append_fstring_text), so the fields alone would go onto exprs_.
  const Arena::Mark room = arena_->mark();
  for (;;) {
    if (at(Tok::FStringMiddle)) {
      if (pending->empty()) *pending_at = offset();
      append_fstring_text(tok(), pending);
      advance();
    } else if (at(Tok::LBrace)) {
      uint32_t field_at = offset();
      std::string_view debug_text;
      Expr* field = fstring_field(&debug_text);
      if (!debug_text.empty() && build_) {
        if (pending->empty()) *pending_at = field_at;
        pending->append(debug_text.data(), debug_text.size());
      }
      flush_literal(pending, *pending_at);
      add_unread(field, room);
    } else if (in_spec) {
      return;
    } else if (accept(Tok::FStringEnd)) {
      return;
    } else {
      fail("f-string: expecting '}'");
    }
  }
}

// One replacement field, at its '{'. With '=' after the expression,
// `*debug_text` receives the expression's text through the '=' (and its
// blanks), which Python puts before the value.
Expr* Parser::fstring_field(std::string_view* debug_text) {
  const Token open = tok();
  uint32_t start = open.start;
  advance();  // {
  Nest nest(this);
  Tok k = kind();
  if (k == Tok::RBrace || k == Tok::Exclamation || k == Tok::Colon || k == Tok::Equal) {
    fail("f-string: valid expression required before '}'");
  }
  Expr* value = at(Tok::KwYield) ? yield_expression() : star_expressions();
  bool debug = accept(Tok::Equal);
  if (debug) *debug_text = text_.substr(open.end, offset() - open.end);
  char conversion = 0;
  if (at(Tok::Exclamation)) {
    uint32_t bang_end = tok().end;
    advance();
    if (!at(Tok::Name) || tok().start != bang_end) fail("f-string: missing conversion character");
    std::string_view c = text_of(tok());
    if (c != "s" && c != "r" && c != "a")
      fail("f-string: invalid conversion character: expected 's', 'r', or 'a'");
    conversion = c[0];
    advance();
  }
  Expr* spec = nullptr;
  if (at(Tok::Colon)) {
    uint32_t spec_at = tok().end;
    advance();
    size_t mark = exprs_.size();
    std::string pending;
    uint32_t pending_at = spec_at;
    fstring_parts(&pending, &pending_at, true);
    flush_literal(&pending, pending_at);
    spec = make_sequence(ExprKind::JoinedStr, spec_at, mark);
  }
  if (!accept(Tok::RBrace)) fail("f-string: expecting '}'");
  if (debug && conversion == 0 && spec == nullptr) conversion = 'r';
  return make<FormattedValue>(
      FormattedValue{{ExprKind::FormattedValue, 0, start}, value, spec, conversion});
}

}  // namespace gyx::py
