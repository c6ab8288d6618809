// The recursive-descent parser behind parse_module (internal to the parser
// module): statements in parser.cpp, expressions in parser_expr.cpp,
// patterns in parser_pattern.cpp.
#pragma once

#include <algorithm>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "parser/arena.h"
#include "parser/ast.h"
#include "parser/parser.h"
#include "parser/syntax_error.h"
#include "parser/token.h"
#include "parser/tokenizer.h"

namespace gyx::py {

// An error of a streamed tokenizer, met while parsing: it ends the parse.
struct TokenizerFailure {
  SyntaxError error;
};

// A name, attribute or subscription: what may stand alone before '=', ':'
// or an augmented assignment.
inline bool is_single_target(const Expr* e) {
  return e->kind == ExprKind::Name || e->kind == ExprKind::Attribute ||
         e->kind == ExprKind::Subscript;
}

// A primary already parsed at the start of an operand, with its offset: the
// levels of operators then start from it instead of descending to it.
struct Lead {
  Expr* expr = nullptr;
  uint32_t start = 0;
};

class Parser {
 public:
  // With a `stream`, `tokens` starts empty and is filled from it as the
  // parse needs, and the tokens consumed are dropped; without one, `tokens`
  // holds the whole text's tokens. `options` says what is built (see
  // parse_statements); parse_module builds everything.
  Parser(std::string_view text, std::vector<Token>& tokens, Arena* arena,
         const StatementOptions& options = {}, TokenStream* stream = nullptr)
      : text_(text),
        toks_(tokens),
        stream_(stream),
        arena_(arena),
        keep_bodies_(options.keep_bodies),
        build_(options.keep_expressions) {
    restore(Marks{});  // a failed parse may have left items on the stacks
    if (toks_.empty()) more();
    sync_tokens(0);
  }

  // Throw SyntaxErrorException on invalid input.
  Module parse_module();
  void parse_each(const StatementSink& sink);

 private:
  // Token access. A streamed list is extended as the parse consumes it, by
  // `advance`: by whole logical lines once the NEWLINE that ends the list
  // is consumed, and inside a long line, which the stream hands over in
  // parts, by the next part once fewer than kLookahead tokens of the list
  // are left. So the list always ends with a NEWLINE or EndMarker
  // (neither is consumed but by accepting it, and EndMarker never is), or
  // holds kLookahead tokens past the current one. Tokens are consumed
  // through `advance`, but for atoms (step_over_atom) and in patterns,
  // which are parsed over whole lines (read_line_whole). As `advance` may
  // move the tokens or drop those consumed, a reference to a token must not
  // be held across it (copy the token instead).
  const Token& tok() const { return *cur_; }
  Tok kind() const { return cur_->kind; }
  // No bounds check: every caller looks ahead at most two tokens, and only
  // from a token that is neither NEWLINE nor EndMarker (a name, a keyword,
  // a string...) and past `k` - 1 such tokens, so a token that ends the
  // list, or the kLookahead kept past the current one, still lies ahead.
  Tok peek_kind(size_t k = 1) const { return cur_[k].kind; }
  bool at(Tok k) const { return cur_->kind == k; }
  void advance(size_t n = 1) {
    cur_ += n;
    if (cur_ >= refill_at_) [[unlikely]]
      refill();
  }
  // Steps over an atom's token (a name, a number, a constant, a lone
  // string) without the test of `advance`, on the path of most operands.
  // Safe as the parser never takes two such tokens in a row: each is
  // followed by a token taken with `advance` (an operator, a comma, a
  // bracket, a keyword, NEWLINE) before the next, or ends a parse that
  // fails. So the current token lies at most at refill_at_, and the two
  // tokens looked ahead from it within the kLookahead kept.
  void step_over_atom() { ++cur_; }
  bool accept(Tok k) {
    if (cur_->kind != k) return false;
    advance();
    return true;
  }
  uint32_t offset() const { return cur_->start; }
  // The index of the current token in toks_.
  size_t pos() const { return static_cast<size_t>(cur_ - tok_data_); }
  // Tokens kept past the current one inside a long line.
  static constexpr size_t kLookahead = 4;
  // At refill_at_: drops the tokens consumed when inside a long line, then
  // reads on.
  [[gnu::noinline]] void refill();
  // Reads the next logical lines, or the next part of a long line, from the
  // stream, if any; drops nothing.
  void more();
  // Reads on until the current line is whole in the list: pattern parsing,
  // which steps over tokens without `advance`, needs it.
  void read_line_whole();
  // Takes the token list's place and length again after it changed, with
  // the current token at index `pos`.
  void sync_tokens(size_t pos) {
    tok_data_ = toks_.data();
    tok_end_ = tok_data_ + toks_.size();
    cur_ = tok_data_ + pos;
    const bool whole_lines = !toks_.empty() && (toks_.back().kind == Tok::Newline ||
                                                toks_.back().kind == Tok::EndMarker);
    refill_at_ = whole_lines ? tok_end_ : tok_end_ - std::min(kLookahead, toks_.size());
  }
  // Between statements: forgets the tokens already consumed. Erasing moves
  // the unread rest of the tokens handed over (a thousand or so); doing it
  // only now and then keeps that cost small while memory stays bounded. The
  // test is inline, as it runs after every statement.
  static constexpr size_t kDropAfter = 4096;
  void drop_consumed_tokens() {
    if (pos() >= kDropAfter && stream_) drop_tokens(pos());
  }
  // Erases the first `count` tokens of the list.
  void drop_tokens(size_t count);
  // While it lives, the tokens from the current one on stay in the list
  // (they are read again when a speculative parse fails).
  struct Pin {
    explicit Pin(Parser* p) : parser(p), saved(p->pinned_) {
      p->pinned_ = std::min(saved, p->dropped_ + p->pos());
    }
    ~Pin() { parser->pinned_ = saved; }
    Parser* parser;
    size_t saved;
  };
  // A token's range always lies within the text: no bounds check.
  std::string_view text_of(const Token& t) const {
    return std::string_view(text_.data() + t.start, t.end - t.start);
  }
  bool at_soft_keyword(std::string_view word) const {
    return at(Tok::Name) && text_of(tok()) == word;
  }
  void expect(Tok k, const char* message) {
    if (!accept(k)) fail(message);
  }
  [[noreturn]] void fail(const char* message) { fail_at(message, offset()); }
  [[noreturn]] void fail_at(const char* message, uint32_t off) { throw_syntax_error(message, off); }
  [[noreturn]] void fail_at(std::string message, uint32_t off) {
    throw_syntax_error(std::move(message), off);
  }
  [[noreturn]] void fail_unexpected();

  // Counts nesting; past kMaxNestingDepth the input is rejected.
  struct Nest {
    explicit Nest(Parser* p) : parser(p) {
      if (++parser->depth_ > kMaxNestingDepth)
        parser->fail("too many nested expressions or blocks");
    }
    ~Nest() { --parser->depth_; }
    Parser* parser;
  };

  template <typename T, typename... Args>
  T* make(Args&&... args) {
    return arena_->make<T>(std::forward<Args>(args)...);
  }
  // Moves the items pushed onto `scratch` since `mark` into the arena. In
  // a checked expression (see build_) nobody reads the list: it is only
  // popped, and the node gets an empty one.
  template <typename T>
  std::span<T> take(std::vector<T>& scratch, size_t mark) {
    return build_ ? keep(scratch, mark) : pop(scratch, mark);
  }
  // As take, for the lists that hold statements or their parts (bodies,
  // handlers, cases, an import's names): kept wherever statements are (see
  // build_statements_).
  template <typename T>
  std::span<T> take_statements(std::vector<T>& scratch, size_t mark) {
    return build_statements_ ? keep(scratch, mark) : pop(scratch, mark);
  }
  template <typename T>
  std::span<T> pop(std::vector<T>& scratch, size_t mark) {
    scratch.erase(scratch.begin() + static_cast<ptrdiff_t>(mark), scratch.end());
    return {};
  }

  // Lists in a checked expression. An element that nothing reads is
  // dropped as soon as the parse has looked at it, with what its parse made
  // in the arena since `room`: a list or chain of any length then takes
  // the memory of one element.
  void add_unread(Expr* e, const Arena::Mark& room) {
    if (build_) exprs_.push_back(e);
    else arena_->rewind(room);
  }
  // The node of one link of a chain in a checked expression (an operator
  // and its operands, a trailer and what it follows), made over what the
  // chain made since `room`: the checks read only the kind, flags and
  // offset of such a node, so it is made of those alone (an Expr of kind
  // BinOp, Attribute...), its children dropped.
  Expr* checked_link(const Arena::Mark& room, ExprKind kind, uint32_t offset) {
    arena_->rewind(room);
    return make<Expr>(Expr{kind, 0, offset});
  }
  // A tuple or list under construction on exprs_ (see add_element).
  struct Elements {
    size_t mark;       // where its elements start on exprs_
    Arena::Mark room;  // the arena's end after the last element kept
    // Whether an element kept is no target of an assignment, of a del.
    bool assign_fails = false, del_fails = false;
  };
  Elements elements() { return Elements{exprs_.size(), arena_->mark()}; }
  void add_element(Elements* list, Expr* e) {
    if (build_) exprs_.push_back(e);
    // A name, attribute or subscript is a valid target either way.
    else if (is_single_target(e) || (list->assign_fails && list->del_fails))
      arena_->rewind(list->room);
    else add_checked_element(list, e);
  }

  // The elements of a checked tuple or list are read by the target checks
  // only, which stop at the first element that fails, as the target of an
  // assignment or of a del: only an element that is the first to fail
  // either way is kept, so a long display holds at most two.
  [[gnu::noinline]] void add_checked_element(Elements* list, Expr* e);
  // As take, in a checked body too: for the lists that the checks walk
  // (the elements of tuples and lists, which may be targets). Out of line,
  // so that take, on the path of every list, stays small enough to inline.
  template <typename T>
  [[gnu::noinline]] std::span<T> keep(std::vector<T>& scratch, size_t mark) {
    std::span<T> out =
        arena_->copy<T>(std::span<const T>(scratch.data() + mark, scratch.size() - mark));
    scratch.erase(scratch.begin() + static_cast<ptrdiff_t>(mark), scratch.end());
    return out;
  }

  // Identifiers.
  std::string_view identifier(const Token& t) {
    // Inline: nearly every name is ASCII and is its own text.
    if (!(t.flags & kNameNonAscii)) return text_of(t);
    return normalized_identifier(t);
  }
  // Out of line: inlined, its temporary string would give every caller of
  // identifier a larger frame on the common, ASCII path.
  [[gnu::noinline]] std::string_view normalized_identifier(const Token& t);
  std::string_view expect_name(const char* message);
  std::string_view dotted_name();

  // Statements (parser.cpp).
  StmtList statements_until_dedent();
  StmtList block(const char* after);
  void statement();
  // Decorators and the definition they decorate, at an '@'. Out of line, as
  // is match_statement_at: statement, on the path of every statement, then
  // keeps a small frame.
  [[gnu::noinline]] void decorated_definition();
  // At a line that looks like a match statement: parses it, or returns
  // false with the position unchanged when "match" is a plain name.
  [[gnu::noinline]] bool match_statement_at(uint32_t start);
  void simple_statements();
  Stmt* simple_statement();
  // A simple statement that starts with its keyword (pass, return, import,
  // del...). Out of line: simple_statement, on the path of every
  // expression and assignment, then keeps a small frame.
  [[gnu::noinline]] Stmt* keyword_statement();
  Stmt* expression_statement();
  Stmt* import_statement();
  Stmt* from_import_statement();
  Stmt* function_def(ExprList decorators, uint32_t start, bool is_async);
  Stmt* class_def(ExprList decorators, uint32_t start);
  Stmt* if_statement();
  Stmt* while_statement();
  Stmt* for_statement(uint32_t start, bool is_async);
  Stmt* with_statement(uint32_t start, bool is_async);
  bool parenthesized_with_items();
  void with_item();
  Stmt* try_statement();
  Stmt* type_alias_statement();
  bool looks_like_match_statement();
  Expr* match_subject();
  Stmt* match_statement(uint32_t start, Expr* subject);
  Arguments parameters(Tok end, bool is_lambda);
  std::span<TypeParam> type_params();

  // Imports. A module-level import of many names is handed to the sink in
  // parts (see parse_statements): `node`, the statement with the names
  // pushed since `mark`, once they are kImportPart; what their parse made
  // in the arena since `room` is then dropped.
  template <typename Node>
  void hand_over_names(Node* node, size_t mark, const Arena::Mark& room);
  // Pushes an imported name onto aliases_, where the statement's names are
  // kept; elsewhere drops what its parse made since `room`.
  void add_alias(const Alias& alias, const Arena::Mark& room) {
    if (build_statements_) aliases_.push_back(alias);
    else arena_->rewind(room);
  }
  // At module level: hands the statements parsed since the last call to the
  // sink and frees them.
  void hand_over();

  // Targets.
  Expr* target_list(bool single);
  // Throw unless `e` is a valid target: of an assignment, for-loop,
  // comprehension or with-item, or (`del`) of a del statement.
  void check_targets(Expr* e, bool del);
  void check_augmented_target(Expr* e);
  void check_annotated_target(Expr* e);

  // Expressions (parser_expr.cpp).
  Expr* star_expressions();
  // The rest of a tuple whose first element `first` (at `start`) a ','
  // follows. Out of line: star_expressions, on the path of nearly every
  // statement, then keeps a small frame.
  [[gnu::noinline]] Expr* tuple_after(Expr* first, uint32_t start);
  Expr* star_expression();
  Expr* starred();
  Expr* star_named_expression();
  // At an operand that is one token, an atom that no operator, trailer or
  // other string follows: it is the whole expression (see expression).
  bool at_lone_atom() const;
  // That atom, taken as the whole expression.
  Expr* lone_atom() { return at(Tok::Name) ? name_atom() : atom(); }
  Expr* named_expression();
  Expr* expression();
  Expr* operator_levels(Lead lead);
  Expr* disjunction(Lead lead = {});
  Expr* conjunction(Lead lead = {});
  Expr* inversion(Lead lead = {});
  Expr* comparison(Lead lead = {});
  Expr* binary(int min_prec, Lead lead = {});
  Expr* binary_operand(int min_prec);
  Expr* factor(Lead lead = {});
  Expr* power(Lead lead = {});
  // An atom and its trailers. Inline: nearly every operand is one, most
  // without a trailer.
  Expr* primary() {
    const uint32_t start = offset();
    Expr* e = at(Tok::Name) ? name_atom() : atom();
    const Tok k = kind();
    if (k != Tok::Dot && k != Tok::LPar && k != Tok::LSqb) return e;
    return trailers(e, start);
  }
  // The trailers (attributes, calls, subscripts) after the atom `e` that
  // starts at `start`.
  Expr* trailers(Expr* e, uint32_t start);
  Expr* atom();
  // A name as an atom, the commonest one: made inline, without atom's
  // switch. In a checked expression the checks only ever ask a name its
  // kind (a name is a valid target, and no other check looks at one), so
  // all its names share one node.
  Expr* name_atom() {
    if (!build_) {
      step_over_atom();
      return &checked_name_;
    }
    Name* name = make<Name>(Name{{ExprKind::Name, 0, offset()}, identifier(tok())});
    step_over_atom();
    return name;
  }
  Expr* paren_atom();
  Expr* list_atom();
  Expr* brace_atom();
  Expr* lambda();
  Expr* yield_expression();
  Expr* strings();
  void fstring_parts(std::string* pending, uint32_t* pending_at, bool in_spec);
  Expr* fstring_field(std::string_view* debug_text);
  void append_fstring_text(const Token& t, std::string* pending);
  void flush_literal(std::string* pending, uint32_t at);
  Expr* slices();
  Expr* slice_item();
  void call_arguments(ExprList* args, std::span<Keyword>* keywords, bool allow_genexp);
  std::span<Comprehension> comprehension_clauses();
  bool starts_expression(Tok k) const;
  Expr* make_sequence(ExprKind kind, uint32_t off, size_t mark);

  // Patterns (parser_pattern.cpp).
  Pattern* patterns();
  Pattern* pattern();
  Pattern* or_pattern();
  Pattern* closed_pattern();
  Pattern* maybe_star_pattern();
  Pattern* mapping_pattern();
  Pattern* class_pattern(Expr* cls, uint32_t start);
  Expr* literal_expr();
  Expr* signed_number();
  Expr* dotted_value();

  std::string_view text_;
  std::vector<Token>& toks_;
  // toks_'s data and end, and the current token: a pointer, not an index,
  // so that reading the current token costs one load and no arithmetic.
  // Updated wherever the list changes (more, drop); marks hold indexes, as
  // the list may move between a mark and its restore.
  const Token* tok_data_ = nullptr;
  const Token* tok_end_ = nullptr;
  const Token* cur_ = nullptr;
  // Where the next advance reads on: tok_end_ when the list ends with a
  // line, kLookahead tokens before it inside a long line.
  const Token* refill_at_ = nullptr;
  // Tokens dropped from the front of the list so far: a token's index plus
  // this is its place in the text's tokens, which marks keep.
  size_t dropped_ = 0;
  // The first token that must stay in the list (see Pin), by place.
  size_t pinned_ = SIZE_MAX;
  TokenStream* stream_;
  Arena* arena_;
  bool keep_bodies_;
  // False while parsing an expression that is checked only: in a body that
  // is checked and dropped (keep_bodies_ false), or anywhere when the
  // reader looks at no expression. Its nodes are made only as far as the
  // checks read them (kinds, flags, offsets, the elements of tuples and
  // lists that may fail as targets), and its string literals are checked
  // for errors but not decoded. Every verdict and error stays what a full
  // parse gives.
  bool build_;
  // False while parsing a body that is checked and dropped: its statements
  // are not kept.
  bool build_statements_ = true;
  // The reader of module-level statements (parse_each), the size of stmts_
  // and the arena's end before the statement it reads next.
  const StatementSink* sink_ = nullptr;
  size_t sink_mark_ = 0;
  Arena::Mark sink_room_{};
  // The node of every name in a checked expression (see name_atom).
  Name checked_name_{{ExprKind::Name, 0, 0}, {}};
  int depth_ = 0;

  // Scratch stacks for lists under construction; a list starts at a mark
  // and is moved to the arena when complete, so nested lists share them.
  // They belong to the thread and keep their memory from file to file.
  struct Scratch {
    std::vector<Expr*> exprs;
    std::vector<Stmt*> stmts;
    std::vector<Keyword> keywords;
    std::vector<Param> params;
    std::vector<Alias> aliases;
    std::vector<Comprehension> comps;
    std::vector<WithItem> with_items;
    std::vector<MatchCase> cases;
    std::vector<ExceptHandler> handlers;
    std::vector<TypeParam> type_params;
    std::vector<Pattern*> patterns;
    std::vector<std::string_view> names;
    std::vector<CondStmt> if_chain;  // an if statement's if/elif links
  };
  // This thread's stacks.
  static Scratch& thread_scratch();

  Scratch& scratch_ = thread_scratch();
  std::vector<Expr*>& exprs_ = scratch_.exprs;
  std::vector<Stmt*>& stmts_ = scratch_.stmts;
  std::vector<Keyword>& keywords_ = scratch_.keywords;
  std::vector<Param>& params_ = scratch_.params;
  std::vector<Alias>& aliases_ = scratch_.aliases;
  std::vector<Comprehension>& comps_ = scratch_.comps;
  std::vector<WithItem>& with_items_ = scratch_.with_items;
  std::vector<MatchCase>& cases_ = scratch_.cases;
  std::vector<ExceptHandler>& handlers_ = scratch_.handlers;
  std::vector<TypeParam>& type_params_ = scratch_.type_params;
  std::vector<Pattern*>& patterns_ = scratch_.patterns;
  std::vector<std::string_view>& names_ = scratch_.names;
  std::vector<CondStmt>& if_chain_ = scratch_.if_chain;

  // Sizes of every scratch stack, to undo a failed speculative parse (`i`:
  // the current token's place, counting those dropped).
  struct Marks {
    size_t i, exprs, stmts, keywords, params, aliases, comps, with_items, cases, handlers,
        type_params, patterns, names, if_chain;
    int depth;
  };
  Marks marks() const;
  void restore(const Marks& m);
};

}  // namespace gyx::py
