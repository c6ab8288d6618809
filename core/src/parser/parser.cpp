// Statements, targets and the parse_module entry point.
#include "parser/parser.h"

#include "parser/parser_impl.h"
#include "parser/tokenizer.h"
#include "parser/unicode.h"

namespace gyx::py {

Result<Module, SyntaxError> parse_module(std::string_view text, Arena* arena,
                                         std::vector<Token>* tokens) {
  if (Status<SyntaxError> tokenized = tokenize(text, tokens); !tokenized.ok()) {
    return failure(tokenized.error());
  }
  try {
    Parser parser(text, *tokens, arena);
    return parser.parse_module();
  } catch (SyntaxErrorException& e) {
    return failure(std::move(e.error));
  }
}

// Parses the text in parts instead of all at once. A TokenStream fills *tokens a few lines at a
// time as the parser asks for more, and parse_each passes each top-level statement to sink as soon
// as it is complete. Statements handed to the sink before an error stay handed over.
Status<SyntaxError> parse_statements(std::string_view text, Arena* arena,
                                     std::vector<Token>* tokens, const StatementOptions& options,
                                     const StatementSink& sink) {
  if (Status<SyntaxError> checked = check_source_text(text); !checked.ok()) return checked;
  // Declared outside the try so that a parser error caught below is still held while the rest of
  // the text is tokenized.
  SyntaxError error;
  tokens->clear();
  TokenStream stream(text, tokens, options.text_padded, options.line_part);
  try {
    Parser parser(text, *tokens, arena, options, &stream);
    parser.parse_each(sink);
    return {};
  } catch (TokenizerFailure& e) {
    return failure(std::move(e.error));
  } catch (SyntaxErrorException& e) {
    error = std::move(e.error);
  }
  // An error of the tokenizer anywhere in the text wins over the parser's,
  // as when the whole text is tokenized before it is parsed. After an error
  // of the parser, the rest of the text is tokenized only to find one.
  for (;;) {
    // Only an error is sought now, so each part's tokens are thrown away before the next part is
    // read, keeping one part in the list at a time.
    tokens->clear();
    Result<bool, SyntaxError> more = stream.next_lines();
    if (!more.ok()) return failure(more.error());
    // next_lines gave false, so the text ended without a tokenizer error and the saved parser
    // error stands.
    if (!*more) return failure(std::move(error));
  }
}

// Called when the parser needs tokens past the end of the list. Without a stream the whole text is
// already tokenized and there is nothing to read.
void Parser::refill() {
  if (!stream_) return;
  if (refill_at_ != tok_end_) {
    // Inside a long line: the tokens consumed go, unless pinned. Only when
    // they are most of the list, so that a pin held over a long stretch
    // does not make every part move all the tokens after it.
    const size_t consumed = std::min(pos(), pinned_ - std::min(pinned_, dropped_));
    if (consumed >= toks_.size() / 2) drop_tokens(consumed);
  }
  more();
}

void Parser::more() {
  if (!stream_) return;
  // The cursor is kept as an index, since next_lines may grow the token list. sync_tokens(at) then
  // points the cursor at the same index in the list as it now is.
  size_t at = pos();
  Result<bool, SyntaxError> lines = stream_->next_lines();
  // Done before the error check, so the cursor is valid even when the failure is thrown.
  sync_tokens(at);
  // Not a SyntaxErrorException: a speculative parse that catches its own
  // failures must not swallow the end of the token stream.
  if (!lines.ok()) throw TokenizerFailure{lines.error()};
}

// Used before patterns are parsed, so that the whole current logical line is in the list. The scan
// starts at the cursor, and k keeps its index across the calls to more().
void Parser::read_line_whole() {
  // A list that ends with a line holds the current one whole; else the
  // current line is whole once a NEWLINE follows it.
  size_t k = pos();
  while (refill_at_ != tok_end_) {
    // At the end of the list with the line still open: read more tokens, then look at the same
    // index again.
    if (k == toks_.size()) more();
    else if (toks_[k++].kind == Tok::Newline) return;
  }
}

// count must not exceed pos(), because the cursor's index after the erase is pos() - count.
// dropped_ grows by the same count, so dropped_ + pos() names the same token before and after.
void Parser::drop_tokens(size_t count) {
  size_t at = pos() - count;
  toks_.erase(toks_.begin(), toks_.begin() + static_cast<ptrdiff_t>(count));
  dropped_ += count;
  sync_tokens(at);
}

// One Scratch per thread, made on first use on that thread and reused by every later call there.
Parser::Scratch& Parser::thread_scratch() {
  thread_local Scratch scratch;
  return scratch;
}

// The token position is stored as dropped_ + pos(), counted from the start of the text, so it
// still holds if tokens are dropped from the front of the list before restore. Every other field
// is the size of one stack at this moment.
Parser::Marks Parser::marks() const {
  return Marks{
      dropped_ + pos(),    exprs_.size(),    stmts_.size(),      keywords_.size(), params_.size(),
      aliases_.size(),     comps_.size(),    with_items_.size(), cases_.size(),    handlers_.size(),
      type_params_.size(), patterns_.size(), names_.size(),      if_chain_.size(), depth_};
}

// Moves the cursor back to the saved token and cuts each stack back to its saved size, discarding
// anything pushed during a failed speculative parse. m.i - dropped_ is the saved token's index
// only if that token has not been dropped since. Arena memory used in the meantime is not given
// back here.
void Parser::restore(const Marks& m) {
  cur_ = tok_data_ + (m.i - dropped_);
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

// Picks the message by the token where parsing stopped. No case breaks, so each case relies on
// fail not returning.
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

// The token's text in NFKC form, copied into the arena so the view lives as long as that arena
// memory.
std::string_view Parser::normalized_identifier(const Token& t) {
  return arena_->copy_text(nfkc(text_of(t)));
}

// The token is copied before advance(), so its offsets are still at hand once the cursor has
// moved.
std::string_view Parser::expect_name(const char* message) {
  if (!at(Tok::Name)) fail(message);
  const Token t = tok();
  advance();
  return identifier(t);
}

// Returns a view of the source itself when the name can be read there unchanged; otherwise it
// builds the joined name and copies it into the arena. Example: for "os.path", with "os" at 0..2,
// the dot at 2..3 and "path" at 3..7, the name stays contiguous and text 0..7 is returned. For "os
// . path" the dot starts at 3, not 2, so "os" goes into joined and ".path" is appended.
std::string_view Parser::dotted_name() {
  const Token first = tok();
  const std::string_view first_name = expect_name("expected a module name");
  // While its parts are ASCII and nothing stands between them and the dots,
  // the name is its own text, from `first` to `end`.
  bool contiguous = !(first.flags & kNameNonAscii);
  uint32_t end = first.end;
  std::string joined;
  if (!contiguous) joined.assign(first_name);
  while (at(Tok::Dot)) {
    const Token dot = tok();
    advance();
    const Token part = tok();
    const std::string_view part_name = expect_name("expected a name after '.'");
    if (contiguous) {
      if (dot.start == end && dot.end == part.start && !(part.flags & kNameNonAscii)) {
        end = part.end;
        continue;
      }
      // At the first break, the parts read so far, still a plain slice of the text, become the
      // start of joined.
      joined.assign(text_.substr(first.start, end - first.start));
      contiguous = false;
    }
    joined.push_back('.');
    joined.append(part_name);
  }
  if (contiguous) return text_.substr(first.start, end - first.start);
  return arena_->copy_text(joined);
}

// Reads statements until EndMarker. Every top-level statement stays on stmts_ and goes into the
// module.
Module Parser::parse_module() {
  size_t mark = stmts_.size();
  while (!at(Tok::EndMarker)) statement();
  return Module{take_statements(stmts_, mark)};
}

// Each top-level statement goes to the sink as soon as it is parsed, and then its nodes and arena
// memory are released. sink_mark_ and sink_room_ are set once here, so every hand_over returns to
// the same point and only one statement's memory is held at a time.
void Parser::parse_each(const StatementSink& sink) {
  sink_ = &sink;
  sink_mark_ = stmts_.size();
  sink_room_ = arena_->mark();
  while (!at(Tok::EndMarker)) {
    statement();
    hand_over();
    drop_consumed_tokens();
  }
}

// The nodes passed to the sink live in arena memory that is rewound right after, so the sink must
// be done with them when its call returns.
void Parser::hand_over() {
  for (size_t k = sink_mark_; k < stmts_.size(); ++k) (*sink_)(stmts_[k]);
  stmts_.resize(sink_mark_);
  arena_->rewind(sink_room_);
}

// Expects the Indent to be consumed already. Reads statements up to the matching Dedent and
// consumes it; reaching EndMarker first is an error.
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
  advance();
  return take_statements(stmts_, mark);
}

// The body after a compound statement's ':' — an indented block, or simple
// statements on the same line.
StmtList Parser::block(const char* after) {
  Nest nest(this);
  // A dropped body is only checked; the statement that owns it is still
  // built in full.
  struct Checked {
    Parser* parser;
    bool saved, saved_statements;
    ~Checked() {
      parser->build_ = saved;
      parser->build_statements_ = saved_statements;
    }
  } checked{this, build_, build_statements_};
  // Building can only be narrowed here. With build_ true and keep_bodies_ false, a function's body
  // is parsed with build_ false, and build_ is true again when the FunctionDef itself is made.
  build_ = build_ && keep_bodies_;
  build_statements_ = build_statements_ && keep_bodies_;
  // A NEWLINE after ':' requires an indented block. "if x: a; b" instead reads the simple
  // statements on the same line.
  if (accept(Tok::Newline)) {
    if (!accept(Tok::Indent))
      fail_at(std::string("expected an indented block after ") + after, offset());
    return statements_until_dedent();
  }
  size_t mark = stmts_.size();
  Arena::Mark memory = arena_->mark();
  simple_statements();
  // As in statements_until_dedent, a dropped one-line body is checked and then released.
  if (!keep_bodies_) {
    stmts_.resize(mark);
    arena_->rewind(memory);
  }
  return take_statements(stmts_, mark);
}

void Parser::statement() {
  // Taken before any token is consumed, so an async definition or loop starts at "async", not at
  // the keyword after it.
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
      advance();
      if (at(Tok::KwDef)) stmts_.push_back(function_def({}, start, true));
      else if (at(Tok::KwFor)) stmts_.push_back(for_statement(start, true));
      else if (at(Tok::KwWith)) stmts_.push_back(with_statement(start, true));
      else fail("invalid syntax");
      return;
    case Tok::At:
      decorated_definition();
      return;
    case Tok::Indent:
      // fail does not return, so this case never falls into the Name case.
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
  // Every token that starts no compound statement ends up here, and so does a "match" line that is
  // no match statement.
  simple_statements();
}

// Each decorator is "@" expression NEWLINE. The definition's start is taken after the decorators,
// so its offset is that of "def", "async" or "class", not that of the first "@".
void Parser::decorated_definition() {
  size_t mark = exprs_.size();
  const Arena::Mark room = arena_->mark();
  while (accept(Tok::At)) {
    add_unread(named_expression(), room);
    if (!accept(Tok::Newline)) fail("invalid syntax");
  }
  ExprList decorators = take(exprs_, mark);
  uint32_t def_start = offset();
  if (at(Tok::KwDef)) {
    stmts_.push_back(function_def(decorators, def_start, false));
  } else if (at(Tok::KwAsync) && peek_kind() == Tok::KwDef) {
    advance();
    stmts_.push_back(function_def(decorators, def_start, true));
  } else if (at(Tok::KwClass)) {
    stmts_.push_back(class_def(decorators, def_start));
  } else {
    fail("expected a function or class definition after decorators");
  }
}

// Tries the line as a match statement. On a SyntaxErrorException or a null subject the marks are
// restored, and false makes statement() parse the line again with "match" as a plain name. A
// TokenizerFailure is not caught here and passes through.
bool Parser::match_statement_at(uint32_t start) {
  Pin pin(this);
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

// Reads statements separated by ';' up to the NEWLINE. A ';' right before the NEWLINE is allowed,
// so "a; b;" reads two statements.
void Parser::simple_statements() {
  for (;;) {
    stmts_.push_back(simple_statement());
    // At module level each is handed over at once: a line of many
    // statements is not held whole.
    if (sink_ && depth_ == 0) hand_over();
    if (accept(Tok::Semi)) {
      if (at(Tok::Newline)) break;
      continue;
    }
    break;
  }
  // Anything else after a statement, as in "a b", is reported by fail_unexpected.
  if (!accept(Tok::Newline)) fail_unexpected();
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
      // "type" starts an alias only when followed by a name and then '=' or '['. "type X = int"
      // and "type X[T] = list[T]" are aliases, while "type = 3" and "type(x)" stay expression
      // statements.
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
      advance();
      return make<Stmt>(StmtKind::Pass, start);
    case Tok::KwBreak:
      advance();
      return make<Stmt>(StmtKind::Break, start);
    case Tok::KwContinue:
      advance();
      return make<Stmt>(StmtKind::Continue, start);
    case Tok::KwReturn: {
      advance();
      // A bare "return" has a null value. The value is read only when the next token can start an
      // expression or is '*'.
      Expr* value = starts_expression(kind()) || at(Tok::Star) ? star_expressions() : nullptr;
      return make<ValueStmt>(ValueStmt{{StmtKind::Return, start}, value});
    }
    case Tok::KwImport:
      return import_statement();
    case Tok::KwFrom:
      return from_import_statement();
    case Tok::KwRaise: {
      advance();
      Expr* exc = nullptr;
      Expr* cause = nullptr;
      // "raise" alone has neither an exception nor a cause, and "from" is looked for only after an
      // exception.
      if (starts_expression(kind())) {
        exc = expression();
        if (accept(Tok::KwFrom)) cause = expression();
      }
      return make<Raise>(Raise{{StmtKind::Raise, start}, exc, cause});
    }
    case Tok::KwGlobal:
    case Tok::KwNonlocal: {
      StmtKind k = at(Tok::KwGlobal) ? StmtKind::Global : StmtKind::Nonlocal;
      advance();
      size_t mark = names_.size();
      const Arena::Mark room = arena_->mark();
      do {
        std::string_view name = expect_name("expected a name");
        // When not building, each name is checked but not kept: the arena is rewound after it, and
        // no name is pushed.
        if (build_) names_.push_back(name);
        else arena_->rewind(room);
      } while (accept(Tok::Comma));
      return make<NameListStmt>(NameListStmt{{k, start}, take(names_, mark)});
    }
    case Tok::KwDel: {
      advance();
      Expr* targets = target_list(false);
      if (!at(Tok::Semi) && !at(Tok::Newline)) fail("invalid syntax");
      size_t mark = exprs_.size();
      // An unparenthesized tuple is split into separate targets, so "del a, b" has two targets and
      // "del (a, b)" has one tuple target. Each is then checked as a deletion target.
      if (targets->kind == ExprKind::Tuple && !(targets->flags & kParenthesized)) {
        for (Expr* t : static_cast<SequenceExpr*>(targets)->elts) exprs_.push_back(t);
      } else {
        exprs_.push_back(targets);
      }
      for (size_t k = mark; k < exprs_.size(); ++k) check_targets(exprs_[k], true);
      return make<Delete>(Delete{{StmtKind::Delete, start}, take(exprs_, mark)});
    }
    case Tok::KwAssert: {
      advance();
      Expr* test = expression();
      Expr* msg = accept(Tok::Comma) ? expression() : nullptr;
      return make<Assert>(Assert{{StmtKind::Assert, start}, test, msg});
    }
    default:
      fail("invalid syntax");  // not reached: simple_statement sends only these
  }
}

// In sink mode at module level, once kImportPart aliases have built up since mark, the node
// holding them goes to the sink and is marked as continued. The aliases and their arena memory are
// then released, so a long import list is handed over in pieces. This runs before each next alias,
// so the final piece stays for the caller to finish.
template <typename Node>
void Parser::hand_over_names(Node* node, size_t mark, const Arena::Mark& room) {
  // Only at module level, where each statement before this one on its line
  // is handed over already.
  if (aliases_.size() - mark < kImportPart || !sink_ || depth_ != 0) return;
  node->names = std::span<Alias>(aliases_.data() + mark, aliases_.size() - mark);
  (*sink_)(node);
  node->continues = true;
  aliases_.resize(mark);
  arena_->rewind(room);
}

Stmt* Parser::import_statement() {
  uint32_t start = offset();
  advance();
  // The node is made before room is marked, so rewinding to room in hand_over_names never frees
  // it.
  Import* node = make<Import>(Import{{StmtKind::Import, start}, {}});
  size_t mark = aliases_.size();
  const Arena::Mark room = arena_->mark();
  do {
    hand_over_names(node, mark, room);
    Alias a{dotted_name(), {}, false};
    if (accept(Tok::KwAs)) {
      a.asname = expect_name("expected a name after 'as'");
      a.has_asname = true;
    }
    add_alias(a, room);
  } while (accept(Tok::Comma));
  node->names = take_statements(aliases_, mark);
  return node;
}

Stmt* Parser::from_import_statement() {
  uint32_t start = offset();
  advance();
  uint32_t level = 0;
  // Each '.' adds one level and an Ellipsis token adds three, so "from ... import x" has level 3.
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
  const Arena::Mark room = arena_->mark();
  if (at(Tok::Star)) {
    // "*" is kept as an alias whose name is the star's own text.
    add_alias(Alias{text_of(tok()), {}, false}, room);
    advance();
  } else {
    bool parens = accept(Tok::LPar);
    for (;;) {
      hand_over_names(node, mark, room);
      Alias a{expect_name("expected a name to import"), {}, false};
      if (accept(Tok::KwAs)) {
        a.asname = expect_name("expected a name after 'as'");
        a.has_asname = true;
      }
      add_alias(a, room);
      if (!accept(Tok::Comma)) break;
      // Inside parentheses a trailing comma ends the list, as in "from m import (a, b,)". Without
      // parentheses a comma must be followed by another name, so "from m import a," fails.
      if (parens && at(Tok::RPar)) break;
      if (!parens && !at(Tok::Name))
        fail("trailing comma not allowed without surrounding parentheses");
    }
    if (parens) expect(Tok::RPar, "expected ')'");
  }
  node->names = take_statements(aliases_, mark);
  return node;
}

// The token after the first expression decides the form: ':' for an annotation, '=' for an
// assignment, an augmented operator, or none of these for a bare expression statement.
Stmt* Parser::expression_statement() {
  uint32_t start = offset();
  Expr* first = at(Tok::KwYield) ? yield_expression() : star_expressions();
  Tok k = kind();
  if (k == Tok::Colon) {
    advance();
    check_annotated_target(first);
    Expr* annotation = expression();
    Expr* value = nullptr;
    // The value is optional, so "x: int" has a null value.
    if (accept(Tok::Equal)) value = at(Tok::KwYield) ? yield_expression() : star_expressions();
    return make<AnnAssign>(AnnAssign{{StmtKind::AnnAssign, start}, first, annotation, value});
  }
  if (k == Tok::Equal) {
    size_t mark = exprs_.size();
    const Arena::Mark room = arena_->mark();
    Expr* value = first;
    // Every expression followed by '=' is a target. In "a = b = c", a is checked and kept, then b
    // is, and c, with no '=' after it, is the value; the targets are [a, b].
    while (accept(Tok::Equal)) {
      if (value->kind == ExprKind::Yield || value->kind == ExprKind::YieldFrom) {
        fail_at("assignment to yield expression not possible", value->offset);
      }
      check_targets(value, false);
      add_unread(value, room);
      value = at(Tok::KwYield) ? yield_expression() : star_expressions();
    }
    return make<Assign>(Assign{{StmtKind::Assign, start}, take(exprs_, mark), value});
  }
  // Relies on the augmented operators lying next to each other in Tok, from PlusEqual to
  // RightShiftEqual.
  if (k >= Tok::PlusEqual && k <= Tok::RightShiftEqual) {
    check_augmented_target(first);
    advance();
    Expr* value = at(Tok::KwYield) ? yield_expression() : star_expressions();
    return make<AugAssign>(AugAssign{{StmtKind::AugAssign, start}, first, value});
  }
  return make<ValueStmt>(ValueStmt{{StmtKind::Expr, start}, first});
}

Stmt* Parser::type_alias_statement() {
  uint32_t start = offset();
  advance();  // "type"
  uint32_t name_at = offset();
  Name* name = make<Name>(Name{{ExprKind::Name, 0, name_at}, expect_name("expected a name")});
  std::span<TypeParam> params = at(Tok::LSqb) ? type_params() : std::span<TypeParam>{};
  expect(Tok::Equal, "expected '='");
  Expr* value = expression();
  return make<TypeAlias>(TypeAlias{{StmtKind::TypeAlias, start}, name, params, value});
}

// A '*' prefix makes a TypeVarTuple, '**' a ParamSpec, and no prefix a TypeVar. Only a TypeVar
// takes a bound, and a TypeVarTuple's default is read as a star expression, as in "*Ts =
// *tuple[int]". A trailing comma is allowed: "[T,]" ends at the ']'.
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

// Reads up to end without consuming it; the caller consumes it. With is_lambda set, no annotations
// are read.
Arguments Parser::parameters(Tok end, bool is_lambda) {
  size_t mark = params_.size();
  // In a checked expression the parameters are counted, not kept.
  const Arena::Mark room = arena_->mark();
  // count, not params_.size(), is what the rule "at least one argument must precede /" checks,
  // because nothing is pushed when not building.
  size_t count = 0;
  auto add = [&](const Param& p) {
    ++count;
    if (build_) params_.push_back(p);
    else arena_->rewind(room);
  };
  bool seen_slash = false, seen_star = false, seen_default = false, bare_star = false;
  bool seen_varkw = false;
  while (!at(end)) {
    if (seen_varkw) fail("arguments cannot follow var-keyword argument");
    uint32_t start = offset();
    if (accept(Tok::Slash)) {
      if (seen_slash) fail_at("/ may appear only once", start);
      if (seen_star) fail_at("/ must be ahead of *", start);
      if (count == 0) fail_at("at least one argument must precede /", start);
      seen_slash = true;
      // Every parameter before '/' becomes positional-only. When not building, params_ holds none
      // of them and this loop does nothing.
      for (size_t k = mark; k < params_.size(); ++k) params_[k].kind = ParamKind::PosOnly;
    } else if (accept(Tok::Star)) {
      if (seen_star) fail_at("* argument may appear only once", start);
      seen_star = true;
      // A '*' with no name, followed by ',' or the end, only opens the keyword-only part, as in
      // "def f(*, a)".
      if (at(Tok::Comma) || at(end)) {
        bare_star = true;
      } else {
        Param p{expect_name("expected a parameter name"), nullptr, nullptr, start,
                ParamKind::VarArgs};
        // The annotation of '*args' may itself be starred, as in "*args: *Ts".
        if (!is_lambda && accept(Tok::Colon)) p.annotation = star_expression();
        if (at(Tok::Equal)) fail("var-positional argument cannot have default value");
        add(p);
      }
    } else if (accept(Tok::DoubleStar)) {
      Param p{expect_name("expected a parameter name"), nullptr, nullptr, start, ParamKind::VarKw};
      if (!is_lambda && accept(Tok::Colon)) p.annotation = expression();
      if (at(Tok::Equal)) fail("var-keyword argument cannot have default value");
      add(p);
      // After '**kw' only a trailing comma may follow: "(**kw,)" ends at the ')', while "(**kw,
      // a)" fails at the top of the loop.
      seen_varkw = true;
    } else {
      Param p{expect_name("expected a parameter name"), nullptr, nullptr, start,
              seen_star ? ParamKind::KwOnly : ParamKind::Normal};
      if (!is_lambda && accept(Tok::Colon)) p.annotation = expression();
      if (accept(Tok::Equal)) {
        p.default_value = expression();
        // A default counts only before '*'. "def f(a=1, b)" fails, while "def f(*, a=1, b)" is
        // allowed.
        if (!seen_star) seen_default = true;
      } else if (seen_default && !seen_star) {
        fail_at("non-default argument follows default argument", start);
      }
      // A named parameter after a bare '*' satisfies it. '**kw' does not, so "def f(*, **kw)"
      // fails below.
      if (bare_star) bare_star = false;
      add(p);
    }
    if (!accept(Tok::Comma)) break;
  }
  if (bare_star) fail("named arguments must follow bare *");
  if (!at(end)) fail("invalid syntax");
  return Arguments{take(params_, mark)};
}

Stmt* Parser::function_def(ExprList decorators, uint32_t start, bool is_async) {
  advance();  // def
  std::string_view name = expect_name("expected a function name");
  std::span<TypeParam> tparams = at(Tok::LSqb) ? type_params() : std::span<TypeParam>{};
  expect(Tok::LPar, "expected '('");
  Arguments args = parameters(Tok::RPar, false);
  // Consumes the ')' at which parameters stopped.
  advance();  // )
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
  advance();  // class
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

// Example: "if a: A elif b: B else: C" collects [a, b]. The backward loop makes b's node with
// orelse [C] and wraps it in a one-element list, then makes a's node with that list as its orelse
// and returns it.
Stmt* Parser::if_statement() {
  // An elif chain is collected first and linked afterwards, so that a long
  // chain needs no recursion.
  size_t mark = if_chain_.size();
  do {
    uint32_t start = offset();
    advance();  // if / elif
    Expr* test = named_expression();
    expect(Tok::Colon, "expected ':'");
    // The first test on the chain comes from "if" and later ones from "elif", and this picks the
    // error message.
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
    // A one-element statement list in the arena, holding the elif node just made.
    Stmt** one = static_cast<Stmt**>(arena_->allocate(sizeof(Stmt*), alignof(Stmt*)));
    *one = s;
    orelse = StmtList(one, 1);
  }
  if_chain_.resize(mark);
  return s;
}

Stmt* Parser::while_statement() {
  uint32_t start = offset();
  advance();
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
  advance();  // for
  Expr* target = target_list(false);
  check_targets(target, false);
  expect(Tok::KwIn, "expected 'in'");
  // The iterable may be an unparenthesized starred list, as in "for x in *a, b:".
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
  // The target after 'as' is one element only, so the comma in "with a as x, b:" starts the next
  // item.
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
  // "with (a, b as c):" is read here. For "with (a) as b:" the ')' is followed by 'as', not ':',
  // so the marks are restored and the line is read again with "(a)" as the first item's
  // expression.
  Pin pin(this);
  Marks m = marks();
  try {
    advance();  // (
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
  advance();  // with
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
  advance();
  expect(Tok::Colon, "expected ':'");
  StmtList body = block("'try' statement");
  size_t mark = handlers_.size();
  bool star = false, plain = false;
  while (at(Tok::KwExcept)) {
    ExceptHandler h{nullptr, {}, {}, offset()};
    advance();
    if (accept(Tok::Star)) {
      star = true;
      // "except*" needs at least one type, so "except*:" fails.
      if (at(Tok::Colon)) fail("expected one or more exception types");
    } else {
      plain = true;
    }
    // Checked after each handler, so the error points at the first handler of the other kind.
    if (star && plain)
      fail_at("cannot have both 'except' and 'except*' on the same 'try'", h.offset);
    if (!at(Tok::Colon)) {
      Expr* type = expression();
      if (at(Tok::Comma)) {
        // Python 3.14: several types without parentheses, when no 'as'.
        Elements types = elements();
        add_element(&types, type);
        // A trailing comma is allowed: the types form a tuple display.
        while (accept(Tok::Comma) && !at(Tok::Colon)) add_element(&types, expression());
        // "except A, B as e:" must be written as "except (A, B) as e:".
        if (at(Tok::KwAs)) fail("multiple exception types must be parenthesized");
        type = make_sequence(ExprKind::Tuple, type->offset, types.mark);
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
  std::span<ExceptHandler> handlers = take_statements(handlers_, mark);
  StmtList orelse, finalbody;
  // 'else' is read only after at least one handler. Without handlers the 'else' stays unread, and
  // the statement fails below unless a 'finally' follows.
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
  // A single 'except*' makes the whole statement TryStar.
  return make<Try>(
      Try{{star ? StmtKind::TryStar : StmtKind::Try, start}, body, handlers, orelse, finalbody});
}

// A logical line that starts with the name "match" and ends with ':' may be a
// match statement; anything else is an expression or assignment.
bool Parser::looks_like_match_statement() {
  // "match x:" passes. "match = 3" fails at once, because '=' starts no expression. "match x:
  // pass" fails because the line ends after "pass", not after ':'.
  if (!at_soft_keyword("match")) return false;
  Tok next = peek_kind();
  if (!starts_expression(next) && next != Tok::Star) return false;
  // The scan stops at a ';' too, so that a line of many short statements
  // is not scanned once per statement. Inside a long line it reads on:
  // a line that looks like a match statement is then held whole.
  size_t j = pos() + 1;
  for (;; ++j) {
    // more() may grow the list, and j keeps its index across the call.
    if (j == toks_.size()) more();
    const Tok k = toks_[j].kind;
    if (k == Tok::Newline || k == Tok::Semi || k == Tok::EndMarker) break;
  }
  // Only a line that ends in ':' right before NEWLINE qualifies, so a scan that stopped at ';' or
  // EndMarker gives false.
  return toks_[j].kind == Tok::Newline && toks_[j - 1].kind == Tok::Colon;
}

// "match" subject ':' NEWLINE — the part of a match statement that tells it
// from an expression statement. Returns the subject, or null (or throws)
// when the line is something else; the caller then restores the position.
Expr* Parser::match_subject() {
  // "match a, *b:" gives a tuple subject, and a trailing comma, as in "match a,:", gives a
  // one-element tuple. A lone starred subject, as in "match *a:", is no match statement.
  advance();  // match
  uint32_t subject_at = offset();
  Expr* first = star_named_expression();
  Expr* subject = first;
  if (at(Tok::Comma)) {
    Elements items = elements();
    add_element(&items, first);
    while (accept(Tok::Comma)) {
      if (at(Tok::Colon)) break;
      add_element(&items, star_named_expression());
    }
    subject = make_sequence(ExprKind::Tuple, subject_at, items.mark);
  } else if (first->kind == ExprKind::Starred) {
    return nullptr;
  }
  // The subject must be followed by exactly ':' and NEWLINE. Tokens consumed before a null return
  // are undone by the caller's restore.
  if (!accept(Tok::Colon) || !accept(Tok::Newline)) return nullptr;
  return subject;
}

// Each case is "case" patterns, an optional 'if' guard, ':' and a body. The cases run up to the
// Dedent, which is consumed, and a line in the block that does not start with "case" is an error.
Stmt* Parser::match_statement(uint32_t start, Expr* subject) {
  if (!accept(Tok::Indent)) fail("expected an indented block after 'match' statement");
  Nest nest(this);
  size_t mark = cases_.size();
  while (!at(Tok::Dedent)) {
    // Patterns are parsed over a whole line (see read_line_whole).
    read_line_whole();
    if (!at_soft_keyword("case")) fail("expected 'case' block");
    advance();
    MatchCase c{nullptr, nullptr, {}};
    c.pattern = patterns();
    if (accept(Tok::KwIf)) c.guard = named_expression();
    expect(Tok::Colon, "expected ':'");
    c.body = block("'case' statement");
    cases_.push_back(c);
  }
  advance();  // dedent
  return make<Match>(Match{{StmtKind::Match, start}, subject, take_statements(cases_, mark)});
}

// Targets: the part before '=' in for-loops, comprehensions, with-items and
// del statements. Elements are primaries or starred primaries; parenthesised
// and bracketed lists come from the primary itself. `single` reads one
// element only (a with-item target).
Expr* Parser::target_list(bool single) {
  // One element is returned as it is, and a tuple is made only after a comma. "a, *b" gives a
  // tuple of a and Starred(b), and "a," gives a one-element tuple.
  uint32_t start = offset();
  auto element = [&]() -> Expr* {
    uint32_t at_off = offset();
    if (!accept(Tok::Star)) return primary();
    Nest nest(this);
    Expr* inner = primary();
    return make<UnaryExpr>(UnaryExpr{{ExprKind::Starred, 0, at_off}, inner});
  };
  Expr* first = element();
  // With single set, a following comma is left for the caller.
  if (single || !at(Tok::Comma)) return first;
  Elements targets = elements();
  add_element(&targets, first);
  // A comma that no element follows ends the list.
  while (accept(Tok::Comma) && (starts_expression(kind()) || at(Tok::Star)))
    add_element(&targets, element());
  return make_sequence(ExprKind::Tuple, start, targets.mark);
}

namespace {

// Gives the words used in messages such as "cannot assign to ...". A constant is named by its
// value for True, False, None and the ellipsis, and is otherwise a "literal".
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

// The node that makes `e` no valid target, as of an assignment or (`del`)
// of a del statement: the first in source order. Null when `e` is valid.
const Expr* first_bad_target(const Expr* e, bool del) {
  // Example: in "a, f() = x" the tuple's second element is the Call, reported as "cannot assign to
  // function call". A Starred is looked through for an assignment, but in a del it is bad itself.
  if (is_single_target(e)) return nullptr;
  switch (e->kind) {
    case ExprKind::Starred:
      return del ? e : first_bad_target(static_cast<const UnaryExpr*>(e)->value, del);
    case ExprKind::Tuple:
    case ExprKind::List:
      for (const Expr* elt : static_cast<const SequenceExpr*>(e)->elts) {
        if (const Expr* bad = first_bad_target(elt, del)) return bad;
      }
      return nullptr;
    default:
      return e;
  }
}

}  // namespace

void Parser::check_targets(Expr* e, bool del) {
  const Expr* bad = first_bad_target(e, del);
  if (!bad) return;
  // Reached only from a del, because for an assignment a Starred is looked through and never
  // returned.
  if (bad->kind == ExprKind::Starred) fail_at("cannot delete starred", bad->offset);
  fail_at(std::string(del ? "cannot delete " : "cannot assign to ") + describe(bad), bad->offset);
}

// Keeps an element on exprs_ only when it is the first to make the list fail as an assignment
// target or the first to make it fail as a del target. Any other element is released by rewinding
// to list->room. Each kept element turns a flag from false to true, so at most two are kept.
void Parser::add_checked_element(Elements* list, Expr* e) {
  const bool assign_fails = first_bad_target(e, false) != nullptr;
  const bool del_fails = first_bad_target(e, true) != nullptr;
  if ((assign_fails && !list->assign_fails) || (del_fails && !list->del_fails)) {
    exprs_.push_back(e);
    list->assign_fails = list->assign_fails || assign_fails;
    list->del_fails = list->del_fails || del_fails;
    // The mark moves past the kept element, so a later rewind cannot free it.
    list->room = arena_->mark();
  } else {
    arena_->rewind(list->room);
  }
}

// "a, b += 1" reports "'tuple' is an illegal expression for augmented assignment", and "f() += 1"
// names a "function call".
void Parser::check_augmented_target(Expr* e) {
  if (is_single_target(e)) return;
  const char* what = e->kind == ExprKind::Tuple  ? "tuple"
                     : e->kind == ExprKind::List ? "list"
                                                 : describe(e);
  fail_at(std::string("'") + what + "' is an illegal expression for augmented assignment",
          e->offset);
}

// "a, b: int" and "[a]: int" get their own messages, and any other target that is not single, such
// as "f(): int", gets the general one.
void Parser::check_annotated_target(Expr* e) {
  if (is_single_target(e)) return;
  if (e->kind == ExprKind::Tuple)
    fail_at("only single target (not tuple) can be annotated", e->offset);
  if (e->kind == ExprKind::List)
    fail_at("only single target (not list) can be annotated", e->offset);
  fail_at("illegal target for annotation", e->offset);
}

}  // namespace gyx::py
