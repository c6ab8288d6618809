// Statements, targets and the parse_module entry point.
#include "parser/parser.h"

#include "parser/parser_impl.h"
#include "parser/tokenizer.h"
#include "parser/unicode.h"

namespace gyx::py {

bool parse_module(std::string_view text, Arena* arena, std::vector<Token>* tokens, Module* module,
                  SyntaxError* error) {
  if (Status<SyntaxError> tokenized = tokenize(text, tokens); !tokenized.ok()) {
    *error = tokenized.error();
    return false;
  }
  try {
    Parser parser(text, *tokens, arena);
    *module = parser.parse_module();
    return true;
  } catch (SyntaxErrorException& e) {
    *error = std::move(e.error);
    return false;
  }
}

bool parse_statements(std::string_view text, Arena* arena, std::vector<Token>* tokens,
                      bool keep_bodies, const StatementSink& sink, SyntaxError* error,
                      bool text_padded) {
  if (Status<SyntaxError> checked = check_source_text(text); !checked.ok()) {
    *error = checked.error();
    return false;
  }
  tokens->clear();
  TokenStream stream(text, tokens, text_padded);
  try {
    Parser parser(text, *tokens, arena, keep_bodies, &stream);
    parser.parse_each(sink);
    return true;
  } catch (TokenizerFailure& e) {
    *error = std::move(e.error);
    return false;
  } catch (SyntaxErrorException& e) {
    *error = std::move(e.error);
  }
  // An error of the tokenizer anywhere in the text wins over the parser's,
  // as when the whole text is tokenized before it is parsed. After an error
  // of the parser, the rest of the text is tokenized only to find one.
  for (;;) {
    tokens->clear();
    Result<bool, SyntaxError> more = stream.next_lines();
    if (!more.ok()) {
      *error = more.error();
      return false;
    }
    if (!*more) return false;
  }
}

void Parser::more() {
  if (!stream_) return;
  size_t at = pos();
  Result<bool, SyntaxError> lines = stream_->next_lines();
  sync_tokens(at);
  // Not a SyntaxErrorException: a speculative parse that catches its own
  // failures must not swallow the end of the token stream.
  if (!lines.ok()) throw TokenizerFailure{lines.error()};
}

void Parser::drop_tokens() {
  toks_.erase(toks_.begin(), toks_.begin() + static_cast<ptrdiff_t>(pos()));
  sync_tokens(0);
}

Parser::Scratch& Parser::thread_scratch() {
  thread_local Scratch scratch;
  return scratch;
}

Parser::Marks Parser::marks() const {
  return Marks{pos(),
               exprs_.size(),
               stmts_.size(),
               keywords_.size(),
               params_.size(),
               aliases_.size(),
               comps_.size(),
               with_items_.size(),
               cases_.size(),
               handlers_.size(),
               type_params_.size(),
               patterns_.size(),
               names_.size(),
               if_chain_.size(),
               depth_};
}

void Parser::restore(const Marks& m) {
  cur_ = tok_data_ + m.i;
  exprs_.resize(m.exprs);
  stmts_.resize(m.stmts);
  keywords_.resize(m.keywords);
  params_.resize(m.params);
  aliases_.resize(m.aliases);
  comps_.resize(m.comps);
  with_items_.resize(m.with_items);
  cases_.resize(m.cases);
  handlers_.resize(m.handlers);
  type_params_.resize(m.type_params);
  patterns_.resize(m.patterns);
  names_.resize(m.names);
  if_chain_.resize(m.if_chain);
  depth_ = m.depth;
}

void Parser::fail_unexpected() {
  switch (kind()) {
    case Tok::Indent:
      fail("unexpected indent");
    case Tok::Newline:
    case Tok::EndMarker:
      fail("invalid syntax (unexpected end of line)");
    default:
      fail("invalid syntax");
  }
}

std::string_view Parser::normalized_identifier(const Token& t) {
  return arena_->copy_text(nfkc(text_of(t)));
}

std::string_view Parser::expect_name(const char* message) {
  if (!at(Tok::Name)) fail(message);
  return identifier(*cur_++);
}

std::string_view Parser::dotted_name() {
  size_t first = pos();
  expect_name("expected a module name");
  bool contiguous = !(toks_[first].flags & kNameNonAscii);
  while (at(Tok::Dot)) {
    ++cur_;
    expect_name("expected a name after '.'");
    contiguous = contiguous && cur_[-3].end == cur_[-2].start && cur_[-2].end == cur_[-1].start &&
                 !(cur_[-1].flags & kNameNonAscii);
  }
  if (contiguous) return text_.substr(toks_[first].start, cur_[-1].end - toks_[first].start);
  std::string joined;
  for (size_t k = first, end = pos(); k < end; k += 2) {
    if (k > first) joined.push_back('.');
    std::string_view part = identifier(toks_[k]);
    joined.append(part.data(), part.size());
  }
  return arena_->copy_text(joined);
}

Module Parser::parse_module() {
  size_t mark = stmts_.size();
  while (!at(Tok::EndMarker)) statement();
  return Module{take(stmts_, mark)};
}

void Parser::parse_each(const StatementSink& sink) {
  size_t mark = stmts_.size();
  while (!at(Tok::EndMarker)) {
    Arena::Mark memory = arena_->mark();
    statement();
    for (size_t k = mark; k < stmts_.size(); ++k) sink(stmts_[k]);
    stmts_.resize(mark);
    arena_->rewind(memory);
    drop_consumed_tokens();
  }
}

StmtList Parser::statements_until_dedent() {
  size_t mark = stmts_.size();
  Arena::Mark memory = arena_->mark();
  while (!at(Tok::Dedent)) {
    if (at(Tok::EndMarker)) fail("invalid syntax");
    statement();
    if (!keep_bodies_) {
      // Checked and no longer needed: only the largest statement of a
      // body is ever held, not the whole body.
      stmts_.resize(mark);
      arena_->rewind(memory);
    }
    drop_consumed_tokens();
  }
  ++cur_;
  return take(stmts_, mark);
}

// The body after a compound statement's ':' — an indented block, or simple
// statements on the same line.
StmtList Parser::block(const char* after) {
  Nest nest(this);
  // A dropped body is only checked; the statement that owns it is still
  // built in full.
  struct Checked {
    Parser* parser;
    bool saved;
    ~Checked() { parser->build_ = saved; }
  } checked{this, build_};
  build_ = build_ && keep_bodies_;
  if (accept_newline()) {
    if (!accept(Tok::Indent))
      fail_at(std::string("expected an indented block after ") + after, offset());
    return statements_until_dedent();
  }
  size_t mark = stmts_.size();
  Arena::Mark memory = arena_->mark();
  simple_statements();
  if (!keep_bodies_) {
    stmts_.resize(mark);
    arena_->rewind(memory);
  }
  return take(stmts_, mark);
}

void Parser::statement() {
  uint32_t start = offset();
  switch (kind()) {
    case Tok::KwDef:
      stmts_.push_back(function_def({}, start, false));
      return;
    case Tok::KwClass:
      stmts_.push_back(class_def({}, start));
      return;
    case Tok::KwIf:
      stmts_.push_back(if_statement());
      return;
    case Tok::KwWhile:
      stmts_.push_back(while_statement());
      return;
    case Tok::KwFor:
      stmts_.push_back(for_statement(start, false));
      return;
    case Tok::KwWith:
      stmts_.push_back(with_statement(start, false));
      return;
    case Tok::KwTry:
      stmts_.push_back(try_statement());
      return;
    case Tok::KwAsync:
      ++cur_;
      if (at(Tok::KwDef)) stmts_.push_back(function_def({}, start, true));
      else if (at(Tok::KwFor)) stmts_.push_back(for_statement(start, true));
      else if (at(Tok::KwWith)) stmts_.push_back(with_statement(start, true));
      else fail("invalid syntax");
      return;
    case Tok::At:
      decorated_definition();
      return;
    case Tok::Indent:
      fail("unexpected indent");
    case Tok::Name:
      // Only a name of five letters can be "match": the rest of the check,
      // out of line, is left to the few that are.
      if (tok().end - tok().start == 5 && looks_like_match_statement() && match_statement_at(start))
        return;
      break;
    default:
      break;
  }
  simple_statements();
}

void Parser::decorated_definition() {
  size_t mark = exprs_.size();
  while (accept(Tok::At)) {
    exprs_.push_back(named_expression());
    if (!accept_newline()) fail("invalid syntax");
  }
  ExprList decorators = take(exprs_, mark);
  uint32_t def_start = offset();
  if (at(Tok::KwDef)) {
    stmts_.push_back(function_def(decorators, def_start, false));
  } else if (at(Tok::KwAsync) && peek_kind() == Tok::KwDef) {
    ++cur_;
    stmts_.push_back(function_def(decorators, def_start, true));
  } else if (at(Tok::KwClass)) {
    stmts_.push_back(class_def(decorators, def_start));
  } else {
    fail("expected a function or class definition after decorators");
  }
}

bool Parser::match_statement_at(uint32_t start) {
  Marks m = marks();
  Expr* subject = nullptr;
  try {
    subject = match_subject();
  } catch (SyntaxErrorException&) {
    subject = nullptr;  // not a match statement: "match" is a plain name
  }
  if (subject) {
    stmts_.push_back(match_statement(start, subject));
    return true;
  }
  restore(m);
  return false;
}

void Parser::simple_statements() {
  for (;;) {
    stmts_.push_back(simple_statement());
    if (accept(Tok::Semi)) {
      if (at(Tok::Newline)) break;
      continue;
    }
    break;
  }
  if (!accept_newline()) fail_unexpected();
}

Stmt* Parser::simple_statement() {
  switch (kind()) {
    case Tok::KwPass:
    case Tok::KwBreak:
    case Tok::KwContinue:
    case Tok::KwReturn:
    case Tok::KwImport:
    case Tok::KwFrom:
    case Tok::KwRaise:
    case Tok::KwGlobal:
    case Tok::KwNonlocal:
    case Tok::KwDel:
    case Tok::KwAssert:
      return keyword_statement();
    case Tok::Name:
      if (peek_kind() == Tok::Name && at_soft_keyword("type") &&
          (peek_kind(2) == Tok::Equal || peek_kind(2) == Tok::LSqb)) {
        return type_alias_statement();
      }
      return expression_statement();
    default:
      return expression_statement();
  }
}

Stmt* Parser::keyword_statement() {
  uint32_t start = offset();
  switch (kind()) {
    case Tok::KwPass:
      ++cur_;
      return make<Stmt>(StmtKind::Pass, start);
    case Tok::KwBreak:
      ++cur_;
      return make<Stmt>(StmtKind::Break, start);
    case Tok::KwContinue:
      ++cur_;
      return make<Stmt>(StmtKind::Continue, start);
    case Tok::KwReturn: {
      ++cur_;
      Expr* value = starts_expression(kind()) || at(Tok::Star) ? star_expressions() : nullptr;
      return make<ValueStmt>(ValueStmt{{StmtKind::Return, start}, value});
    }
    case Tok::KwImport:
      return import_statement();
    case Tok::KwFrom:
      return from_import_statement();
    case Tok::KwRaise: {
      ++cur_;
      Expr* exc = nullptr;
      Expr* cause = nullptr;
      if (starts_expression(kind())) {
        exc = expression();
        if (accept(Tok::KwFrom)) cause = expression();
      }
      return make<Raise>(Raise{{StmtKind::Raise, start}, exc, cause});
    }
    case Tok::KwGlobal:
    case Tok::KwNonlocal: {
      StmtKind k = at(Tok::KwGlobal) ? StmtKind::Global : StmtKind::Nonlocal;
      ++cur_;
      size_t mark = names_.size();
      do {
        names_.push_back(expect_name("expected a name"));
      } while (accept(Tok::Comma));
      return make<NameListStmt>(NameListStmt{{k, start}, take(names_, mark)});
    }
    case Tok::KwDel: {
      ++cur_;
      Expr* targets = target_list(false);
      if (!at(Tok::Semi) && !at(Tok::Newline)) fail("invalid syntax");
      size_t mark = exprs_.size();
      if (targets->kind == ExprKind::Tuple && !(targets->flags & kParenthesized)) {
        for (Expr* t : static_cast<SequenceExpr*>(targets)->elts) exprs_.push_back(t);
      } else {
        exprs_.push_back(targets);
      }
      for (size_t k = mark; k < exprs_.size(); ++k) check_targets(exprs_[k], true);
      return make<Delete>(Delete{{StmtKind::Delete, start}, take(exprs_, mark)});
    }
    case Tok::KwAssert: {
      ++cur_;
      Expr* test = expression();
      Expr* msg = accept(Tok::Comma) ? expression() : nullptr;
      return make<Assert>(Assert{{StmtKind::Assert, start}, test, msg});
    }
    default:
      fail("invalid syntax");  // not reached: simple_statement sends only these
  }
}

Stmt* Parser::import_statement() {
  uint32_t start = offset();
  ++cur_;
  size_t mark = aliases_.size();
  do {
    Alias a{dotted_name(), {}, false};
    if (accept(Tok::KwAs)) {
      a.asname = expect_name("expected a name after 'as'");
      a.has_asname = true;
    }
    aliases_.push_back(a);
  } while (accept(Tok::Comma));
  return make<Import>(Import{{StmtKind::Import, start}, take(aliases_, mark)});
}

Stmt* Parser::from_import_statement() {
  uint32_t start = offset();
  ++cur_;
  uint32_t level = 0;
  for (;;) {
    if (accept(Tok::Dot)) ++level;
    else if (accept(Tok::Ellipsis)) level += 3;
    else break;
  }
  ImportFrom* node =
      make<ImportFrom>(ImportFrom{{StmtKind::ImportFrom, start}, {}, false, level, {}});
  if (at(Tok::Name)) {
    node->module = dotted_name();
    node->has_module = true;
  } else if (level == 0) {
    fail("expected a module name");
  }
  expect(Tok::KwImport, "expected 'import'");
  size_t mark = aliases_.size();
  if (at(Tok::Star)) {
    aliases_.push_back(Alias{text_of(tok()), {}, false});
    ++cur_;
  } else {
    bool parens = accept(Tok::LPar);
    for (;;) {
      Alias a{expect_name("expected a name to import"), {}, false};
      if (accept(Tok::KwAs)) {
        a.asname = expect_name("expected a name after 'as'");
        a.has_asname = true;
      }
      aliases_.push_back(a);
      if (!accept(Tok::Comma)) break;
      if (parens && at(Tok::RPar)) break;
      if (!parens && !at(Tok::Name))
        fail("trailing comma not allowed without surrounding parentheses");
    }
    if (parens) expect(Tok::RPar, "expected ')'");
  }
  node->names = take(aliases_, mark);
  return node;
}

Stmt* Parser::expression_statement() {
  uint32_t start = offset();
  Expr* first = at(Tok::KwYield) ? yield_expression() : star_expressions();
  Tok k = kind();
  if (k == Tok::Colon) {
    ++cur_;
    check_annotated_target(first);
    Expr* annotation = expression();
    Expr* value = nullptr;
    if (accept(Tok::Equal)) value = at(Tok::KwYield) ? yield_expression() : star_expressions();
    return make<AnnAssign>(AnnAssign{{StmtKind::AnnAssign, start}, first, annotation, value});
  }
  if (k == Tok::Equal) {
    size_t mark = exprs_.size();
    Expr* value = first;
    while (accept(Tok::Equal)) {
      if (value->kind == ExprKind::Yield || value->kind == ExprKind::YieldFrom) {
        fail_at("assignment to yield expression not possible", value->offset);
      }
      check_targets(value, false);
      exprs_.push_back(value);
      value = at(Tok::KwYield) ? yield_expression() : star_expressions();
    }
    return make<Assign>(Assign{{StmtKind::Assign, start}, take(exprs_, mark), value});
  }
  if (k >= Tok::PlusEqual && k <= Tok::RightShiftEqual) {
    check_augmented_target(first);
    ++cur_;
    Expr* value = at(Tok::KwYield) ? yield_expression() : star_expressions();
    return make<AugAssign>(AugAssign{{StmtKind::AugAssign, start}, first, value});
  }
  return make<ValueStmt>(ValueStmt{{StmtKind::Expr, start}, first});
}

Stmt* Parser::type_alias_statement() {
  uint32_t start = offset();
  ++cur_;  // "type"
  uint32_t name_at = offset();
  Name* name = make<Name>(Name{{ExprKind::Name, 0, name_at}, expect_name("expected a name")});
  std::span<TypeParam> params = at(Tok::LSqb) ? type_params() : std::span<TypeParam>{};
  expect(Tok::Equal, "expected '='");
  Expr* value = expression();
  return make<TypeAlias>(TypeAlias{{StmtKind::TypeAlias, start}, name, params, value});
}

std::span<TypeParam> Parser::type_params() {
  expect(Tok::LSqb, "expected '['");
  size_t mark = type_params_.size();
  if (at(Tok::RSqb)) fail("type parameter list cannot be empty");
  while (!at(Tok::RSqb)) {
    TypeParam p{{}, nullptr, nullptr, offset(), TypeParamKind::TypeVar};
    if (accept(Tok::Star)) {
      p.kind = TypeParamKind::TypeVarTuple;
    } else if (accept(Tok::DoubleStar)) {
      p.kind = TypeParamKind::ParamSpec;
    }
    p.name = expect_name("expected a type parameter name");
    if (accept(Tok::Colon)) {
      if (p.kind == TypeParamKind::TypeVarTuple) fail("cannot use bound with TypeVarTuple");
      if (p.kind == TypeParamKind::ParamSpec) fail("cannot use bound with ParamSpec");
      p.bound = expression();
    }
    if (accept(Tok::Equal)) {
      p.default_value = p.kind == TypeParamKind::TypeVarTuple ? star_expression() : expression();
    }
    type_params_.push_back(p);
    if (!accept(Tok::Comma)) break;
  }
  expect(Tok::RSqb, "expected ']'");
  return take(type_params_, mark);
}

Arguments Parser::parameters(Tok end, bool is_lambda) {
  size_t mark = params_.size();
  bool seen_slash = false, seen_star = false, seen_default = false, bare_star = false;
  bool seen_varkw = false;
  while (!at(end)) {
    if (seen_varkw) fail("arguments cannot follow var-keyword argument");
    uint32_t start = offset();
    if (accept(Tok::Slash)) {
      if (seen_slash) fail_at("/ may appear only once", start);
      if (seen_star) fail_at("/ must be ahead of *", start);
      if (params_.size() == mark) fail_at("at least one argument must precede /", start);
      seen_slash = true;
      for (size_t k = mark; k < params_.size(); ++k) params_[k].kind = ParamKind::PosOnly;
    } else if (accept(Tok::Star)) {
      if (seen_star) fail_at("* argument may appear only once", start);
      seen_star = true;
      if (at(Tok::Comma) || at(end)) {
        bare_star = true;
      } else {
        Param p{expect_name("expected a parameter name"), nullptr, nullptr, start,
                ParamKind::VarArgs};
        if (!is_lambda && accept(Tok::Colon)) p.annotation = star_expression();
        if (at(Tok::Equal)) fail("var-positional argument cannot have default value");
        params_.push_back(p);
      }
    } else if (accept(Tok::DoubleStar)) {
      Param p{expect_name("expected a parameter name"), nullptr, nullptr, start, ParamKind::VarKw};
      if (!is_lambda && accept(Tok::Colon)) p.annotation = expression();
      if (at(Tok::Equal)) fail("var-keyword argument cannot have default value");
      params_.push_back(p);
      seen_varkw = true;
    } else {
      Param p{expect_name("expected a parameter name"), nullptr, nullptr, start,
              seen_star ? ParamKind::KwOnly : ParamKind::Normal};
      if (!is_lambda && accept(Tok::Colon)) p.annotation = expression();
      if (accept(Tok::Equal)) {
        p.default_value = expression();
        if (!seen_star) seen_default = true;
      } else if (seen_default && !seen_star) {
        fail_at("non-default argument follows default argument", start);
      }
      if (bare_star) bare_star = false;
      params_.push_back(p);
    }
    if (!accept(Tok::Comma)) break;
  }
  if (bare_star) fail("named arguments must follow bare *");
  if (!at(end)) fail("invalid syntax");
  return Arguments{take(params_, mark)};
}

Stmt* Parser::function_def(ExprList decorators, uint32_t start, bool is_async) {
  ++cur_;  // def
  std::string_view name = expect_name("expected a function name");
  std::span<TypeParam> tparams = at(Tok::LSqb) ? type_params() : std::span<TypeParam>{};
  expect(Tok::LPar, "expected '('");
  Arguments args = parameters(Tok::RPar, false);
  ++cur_;  // )
  Expr* returns = accept(Tok::RArrow) ? expression() : nullptr;
  expect(Tok::Colon, "expected ':'");
  StmtList body = block("function definition");
  return make<FunctionDef>(
      FunctionDef{{is_async ? StmtKind::AsyncFunctionDef : StmtKind::FunctionDef, start},
                  name,
                  args,
                  body,
                  decorators,
                  returns,
                  tparams});
}

Stmt* Parser::class_def(ExprList decorators, uint32_t start) {
  ++cur_;  // class
  std::string_view name = expect_name("expected a class name");
  std::span<TypeParam> tparams = at(Tok::LSqb) ? type_params() : std::span<TypeParam>{};
  ExprList bases;
  std::span<Keyword> keywords;
  if (accept(Tok::LPar)) call_arguments(&bases, &keywords, false);
  expect(Tok::Colon, "expected ':'");
  StmtList body = block("class definition");
  return make<ClassDef>(
      ClassDef{{StmtKind::ClassDef, start}, name, bases, keywords, body, decorators, tparams});
}

Stmt* Parser::if_statement() {
  // An elif chain is collected first and linked afterwards, so that a long
  // chain needs no recursion.
  size_t mark = if_chain_.size();
  do {
    uint32_t start = offset();
    ++cur_;  // if / elif
    Expr* test = named_expression();
    expect(Tok::Colon, "expected ':'");
    StmtList body = block(if_chain_.size() == mark ? "'if' statement" : "'elif' statement");
    if_chain_.push_back(CondStmt{{StmtKind::If, start}, test, body, {}});
  } while (at(Tok::KwElif));
  StmtList orelse;
  if (accept(Tok::KwElse)) {
    expect(Tok::Colon, "expected ':'");
    orelse = block("'else' statement");
  }
  CondStmt* s = nullptr;
  for (size_t k = if_chain_.size(); k-- > mark;) {
    s = make<CondStmt>(if_chain_[k]);
    s->orelse = orelse;
    if (k == mark) break;
    Stmt** one = static_cast<Stmt**>(arena_->allocate(sizeof(Stmt*), alignof(Stmt*)));
    *one = s;
    orelse = StmtList(one, 1);
  }
  if_chain_.resize(mark);
  return s;
}

Stmt* Parser::while_statement() {
  uint32_t start = offset();
  ++cur_;
  Expr* test = named_expression();
  expect(Tok::Colon, "expected ':'");
  StmtList body = block("'while' statement");
  StmtList orelse;
  if (accept(Tok::KwElse)) {
    expect(Tok::Colon, "expected ':'");
    orelse = block("'else' statement");
  }
  return make<CondStmt>(CondStmt{{StmtKind::While, start}, test, body, orelse});
}

Stmt* Parser::for_statement(uint32_t start, bool is_async) {
  ++cur_;  // for
  Expr* target = target_list(false);
  check_targets(target, false);
  expect(Tok::KwIn, "expected 'in'");
  Expr* iter = star_expressions();
  expect(Tok::Colon, "expected ':'");
  StmtList body = block("'for' statement");
  StmtList orelse;
  if (accept(Tok::KwElse)) {
    expect(Tok::Colon, "expected ':'");
    orelse = block("'else' statement");
  }
  return make<For>(
      For{{is_async ? StmtKind::AsyncFor : StmtKind::For, start}, target, iter, body, orelse});
}

// expression ['as' target], pushed onto with_items_.
void Parser::with_item() {
  WithItem item{expression(), nullptr};
  if (accept(Tok::KwAs)) {
    item.optional_vars = target_list(true);
    check_targets(item.optional_vars, false);
  }
  with_items_.push_back(item);
}

// with ( item, item, ) :   — tried first; false (nothing consumed) when the
// parentheses turn out to belong to the first item's expression.
bool Parser::parenthesized_with_items() {
  Marks m = marks();
  try {
    ++cur_;  // (
    for (;;) {
      with_item();
      if (!accept(Tok::Comma)) break;
      if (at(Tok::RPar)) break;
    }
    if (accept(Tok::RPar) && at(Tok::Colon)) return true;
  } catch (SyntaxErrorException&) {
  }
  restore(m);
  return false;
}

Stmt* Parser::with_statement(uint32_t start, bool is_async) {
  ++cur_;  // with
  size_t mark = with_items_.size();
  if (!(at(Tok::LPar) && parenthesized_with_items())) {
    do {
      with_item();
    } while (accept(Tok::Comma));
  }
  std::span<WithItem> items = take(with_items_, mark);
  expect(Tok::Colon, "expected ':'");
  StmtList body = block("'with' statement");
  return make<With>(With{{is_async ? StmtKind::AsyncWith : StmtKind::With, start}, items, body});
}

Stmt* Parser::try_statement() {
  uint32_t start = offset();
  ++cur_;
  expect(Tok::Colon, "expected ':'");
  StmtList body = block("'try' statement");
  size_t mark = handlers_.size();
  bool star = false, plain = false;
  while (at(Tok::KwExcept)) {
    ExceptHandler h{nullptr, {}, {}, offset()};
    ++cur_;
    if (accept(Tok::Star)) {
      star = true;
      if (at(Tok::Colon)) fail("expected one or more exception types");
    } else {
      plain = true;
    }
    if (star && plain)
      fail_at("cannot have both 'except' and 'except*' on the same 'try'", h.offset);
    if (!at(Tok::Colon)) {
      Expr* type = expression();
      if (at(Tok::Comma)) {
        // Python 3.14: several types without parentheses, when no 'as'.
        size_t emark = exprs_.size();
        exprs_.push_back(type);
        // A trailing comma is allowed: the types form a tuple display.
        while (accept(Tok::Comma) && !at(Tok::Colon)) exprs_.push_back(expression());
        if (at(Tok::KwAs)) fail("multiple exception types must be parenthesized");
        type = make_sequence(ExprKind::Tuple, type->offset, emark);
      }
      h.type = type;
      if (accept(Tok::KwAs)) h.name = expect_name("expected a name after 'as'");
    }
    expect(Tok::Colon, "expected ':'");
    h.body = block(star ? "'except*' statement" : "'except' statement");
    handlers_.push_back(h);
  }
  // Counted before the take: a checked body's lists come back empty.
  bool has_handlers = handlers_.size() > mark;
  std::span<ExceptHandler> handlers = take(handlers_, mark);
  StmtList orelse, finalbody;
  if (has_handlers && accept(Tok::KwElse)) {
    expect(Tok::Colon, "expected ':'");
    orelse = block("'else' statement");
  }
  // Not `finalbody.empty()`: a dropped body is empty too.
  bool has_finally = accept(Tok::KwFinally);
  if (has_finally) {
    expect(Tok::Colon, "expected ':'");
    finalbody = block("'finally' statement");
  }
  if (!has_handlers && !has_finally) fail("expected 'except' or 'finally' block");
  return make<Try>(
      Try{{star ? StmtKind::TryStar : StmtKind::Try, start}, body, handlers, orelse, finalbody});
}

// A logical line that starts with the name "match" and ends with ':' may be a
// match statement; anything else is an expression or assignment.
bool Parser::looks_like_match_statement() const {
  if (!at_soft_keyword("match")) return false;
  Tok next = peek_kind();
  if (!starts_expression(next) && next != Tok::Star) return false;
  // The scan stops at a ';' too, so that a line of many short statements
  // is not scanned once per statement.
  size_t j = pos() + 1;
  while (j < toks_.size() && toks_[j].kind != Tok::Newline && toks_[j].kind != Tok::Semi &&
         toks_[j].kind != Tok::EndMarker) {
    ++j;
  }
  return j < toks_.size() && toks_[j].kind == Tok::Newline && toks_[j - 1].kind == Tok::Colon;
}

// "match" subject ':' NEWLINE — the part of a match statement that tells it
// from an expression statement. Returns the subject, or null (or throws)
// when the line is something else; the caller then restores the position.
Expr* Parser::match_subject() {
  ++cur_;  // match
  uint32_t subject_at = offset();
  Expr* first = star_named_expression();
  Expr* subject = first;
  if (at(Tok::Comma)) {
    size_t mark = exprs_.size();
    exprs_.push_back(first);
    while (accept(Tok::Comma)) {
      if (at(Tok::Colon)) break;
      exprs_.push_back(star_named_expression());
    }
    subject = make_sequence(ExprKind::Tuple, subject_at, mark);
  } else if (first->kind == ExprKind::Starred) {
    return nullptr;
  }
  if (!accept(Tok::Colon) || !accept_newline()) return nullptr;
  return subject;
}

Stmt* Parser::match_statement(uint32_t start, Expr* subject) {
  if (!accept(Tok::Indent)) fail("expected an indented block after 'match' statement");
  Nest nest(this);
  size_t mark = cases_.size();
  while (!at(Tok::Dedent)) {
    if (!at_soft_keyword("case")) fail("expected 'case' block");
    ++cur_;
    MatchCase c{nullptr, nullptr, {}};
    c.pattern = patterns();
    if (accept(Tok::KwIf)) c.guard = named_expression();
    expect(Tok::Colon, "expected ':'");
    c.body = block("'case' statement");
    cases_.push_back(c);
  }
  ++cur_;  // dedent
  return make<Match>(Match{{StmtKind::Match, start}, subject, take(cases_, mark)});
}

// Targets: the part before '=' in for-loops, comprehensions, with-items and
// del statements. Elements are primaries or starred primaries; parenthesised
// and bracketed lists come from the primary itself. `single` reads one
// element only (a with-item target).
Expr* Parser::target_list(bool single) {
  uint32_t start = offset();
  size_t mark = exprs_.size();
  for (;;) {
    uint32_t at_off = offset();
    Expr* e;
    if (accept(Tok::Star)) {
      Nest nest(this);
      Expr* inner = primary();
      e = make<UnaryExpr>(UnaryExpr{{ExprKind::Starred, 0, at_off}, inner});
    } else {
      e = primary();
    }
    if (single) return e;
    exprs_.push_back(e);
    if (!at(Tok::Comma)) break;
    ++cur_;
    if (!(starts_expression(kind()) || at(Tok::Star))) break;
  }
  if (exprs_.size() - mark == 1 && !(cur_[-1].kind == Tok::Comma)) {
    Expr* e = exprs_.back();
    exprs_.pop_back();
    return e;
  }
  return make_sequence(ExprKind::Tuple, start, mark);
}

namespace {

// A name, attribute or subscription: what may stand alone before '=', ':'
// or an augmented assignment.
bool is_single_target(const Expr* e) {
  return e->kind == ExprKind::Name || e->kind == ExprKind::Attribute ||
         e->kind == ExprKind::Subscript;
}

const char* describe(const Expr* e) {
  switch (e->kind) {
    case ExprKind::Call:
      return "function call";
    case ExprKind::Constant: {
      auto k = static_cast<const Constant*>(e)->ckind;
      if (k == ConstKind::True) return "True";
      if (k == ConstKind::False) return "False";
      if (k == ConstKind::None) return "None";
      if (k == ConstKind::Ellipsis) return "ellipsis";
      return "literal";
    }
    case ExprKind::JoinedStr:
    case ExprKind::TemplateStr:
      return "f-string expression";
    case ExprKind::Compare:
      return "comparison";
    case ExprKind::Lambda:
      return "lambda";
    case ExprKind::IfExp:
      return "conditional expression";
    case ExprKind::NamedExpr:
      return "named expression";
    case ExprKind::Await:
      return "await expression";
    case ExprKind::Yield:
    case ExprKind::YieldFrom:
      return "yield expression";
    case ExprKind::ListComp:
      return "list comprehension";
    case ExprKind::SetComp:
      return "set comprehension";
    case ExprKind::DictComp:
      return "dict comprehension";
    case ExprKind::GeneratorExp:
      return "generator expression";
    case ExprKind::Dict:
      return "dict literal";
    case ExprKind::Set:
      return "set display";
    case ExprKind::Slice:
      return "slice";
    default:
      return "expression";
  }
}

}  // namespace

void Parser::check_targets(Expr* e, bool del) {
  if (is_single_target(e)) return;
  switch (e->kind) {
    case ExprKind::Starred:
      if (del) fail_at("cannot delete starred", e->offset);
      check_targets(static_cast<UnaryExpr*>(e)->value, del);
      return;
    case ExprKind::Tuple:
    case ExprKind::List:
      for (Expr* elt : static_cast<SequenceExpr*>(e)->elts) check_targets(elt, del);
      return;
    default:
      fail_at(std::string(del ? "cannot delete " : "cannot assign to ") + describe(e), e->offset);
  }
}

void Parser::check_augmented_target(Expr* e) {
  if (is_single_target(e)) return;
  const char* what = e->kind == ExprKind::Tuple  ? "tuple"
                     : e->kind == ExprKind::List ? "list"
                                                 : describe(e);
  fail_at(std::string("'") + what + "' is an illegal expression for augmented assignment",
          e->offset);
}

void Parser::check_annotated_target(Expr* e) {
  if (is_single_target(e)) return;
  if (e->kind == ExprKind::Tuple)
    fail_at("only single target (not tuple) can be annotated", e->offset);
  if (e->kind == ExprKind::List)
    fail_at("only single target (not list) can be annotated", e->offset);
  fail_at("illegal target for annotation", e->offset);
}

}  // namespace gyx::py
