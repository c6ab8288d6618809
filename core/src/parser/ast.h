// The Python syntax tree: statements, expressions and patterns of Python's
// abstract grammar, as far as reading imports needs them.
//
// Every node lives in an Arena and records the byte offset of its first
// character (for a parenthesised expression, the first character inside
// the parentheses, as CPython reports it). Texts (identifiers, decoded
// string values) are views into the source text or into the arena. A node
// kind holds every child that the grammar gives it, except operators (of
// unary, binary, boolean and comparison expressions), expression contexts
// and type comments, which nothing here reads.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace gyx::py {

// ----------------------------------------------------------------------------
// Expressions

enum class ExprKind : uint8_t {
  BoolOp,
  NamedExpr,
  BinOp,
  UnaryOp,
  Lambda,
  IfExp,
  Dict,
  Set,
  ListComp,
  SetComp,
  DictComp,
  GeneratorExp,
  Await,
  Yield,
  YieldFrom,
  Compare,
  Call,
  FormattedValue,
  JoinedStr,
  TemplateStr,
  Constant,
  Attribute,
  Subscript,
  Starred,
  Name,
  List,
  Tuple,
  Slice,
};

// Expr::flags
enum : uint8_t {
  kParenthesized = 1,  // written inside its own parentheses
};

struct Expr {
  ExprKind kind;
  uint8_t flags;
  uint32_t offset;
};

using ExprList = std::span<Expr*>;

struct Name : Expr {
  std::string_view id;  // NFKC-normalised
};

enum class ConstKind : uint8_t { Str, Bytes, Number, True, False, None, Ellipsis };

struct Constant : Expr {
  ConstKind ckind;
  std::string_view value;  // Str: the decoded text (literals joined); else empty
};

struct Attribute : Expr {
  Expr* value;
  std::string_view attr;
};

struct Subscript : Expr {
  Expr* value;
  Expr* slice;
};

struct Slice : Expr {
  Expr* lower;  // each may be null
  Expr* upper;
  Expr* step;
};

// Starred, Await, Yield (value may be null), YieldFrom, UnaryOp.
struct UnaryExpr : Expr {
  Expr* value;
};

struct BinOp : Expr {
  Expr* left;
  Expr* right;
};

// BoolOp (values), Compare (left = values[0], comparators the rest),
// List, Tuple, Set (elements), JoinedStr and TemplateStr (parts: Constant
// strings for the literal text, joined across adjacent literals, and
// FormattedValue nodes for the replacement fields; the text of a field
// written with '=' belongs to the literal before it).
struct SequenceExpr : Expr {
  ExprList elts;
};

struct Dict : Expr {
  ExprList keys;  // a null key marks a ** entry
  ExprList values;
};

struct IfExp : Expr {
  Expr* test;
  Expr* body;
  Expr* orelse;
};

struct NamedExpr : Expr {
  Expr* target;
  Expr* value;
};

struct Comprehension {
  Expr* target;
  Expr* iter;
  ExprList ifs;
  bool is_async;
};

// ListComp, SetComp, GeneratorExp (elt), DictComp (elt = key, value).
struct Comp : Expr {
  Expr* elt;
  Expr* value;
  std::span<Comprehension> generators;
};

enum class ParamKind : uint8_t { PosOnly, Normal, VarArgs, KwOnly, VarKw };

struct Param {
  std::string_view name;
  Expr* annotation;     // may be null
  Expr* default_value;  // may be null
  uint32_t offset;
  ParamKind kind;
};

// Parameters of a def or lambda, in source order.
struct Arguments {
  std::span<Param> params;
};

struct Lambda : Expr {
  Arguments args;
  Expr* body;
};

struct Keyword {
  std::string_view arg;  // empty for **value
  Expr* value;
  uint32_t offset;
};

struct Call : Expr {
  Expr* func;
  ExprList args;
  std::span<Keyword> keywords;
};

struct FormattedValue : Expr {
  Expr* value;
  Expr* format_spec;  // a JoinedStr, or null
  char conversion;    // 's', 'r', 'a' or 0
};

// ----------------------------------------------------------------------------
// Patterns (match statements)

enum class PatternKind : uint8_t {
  MatchValue,
  MatchSingleton,
  MatchSequence,
  MatchMapping,
  MatchClass,
  MatchStar,
  MatchAs,
  MatchOr,
};

struct Pattern {
  PatternKind kind;
  uint32_t offset;
};

using PatternList = std::span<Pattern*>;

struct MatchValue : Pattern {
  Expr* value;
};

struct MatchSingleton : Pattern {
  ConstKind value;  // True, False or None
};

// MatchSequence, MatchOr.
struct MatchSequence : Pattern {
  PatternList patterns;
};

struct MatchMapping : Pattern {
  ExprList keys;
  PatternList patterns;
  std::string_view rest;  // empty when there is no **rest
};

struct MatchClass : Pattern {
  Expr* cls;
  PatternList patterns;
  std::span<std::string_view> kwd_attrs;
  PatternList kwd_patterns;
};

// MatchStar (name empty for *_), MatchAs (pattern and name each optional).
struct MatchAs : Pattern {
  Pattern* pattern;
  std::string_view name;
};

// ----------------------------------------------------------------------------
// Statements

enum class StmtKind : uint8_t {
  FunctionDef,
  AsyncFunctionDef,
  ClassDef,
  Return,
  Delete,
  Assign,
  TypeAlias,
  AugAssign,
  AnnAssign,
  For,
  AsyncFor,
  While,
  If,
  With,
  AsyncWith,
  Match,
  Raise,
  Try,
  TryStar,
  Assert,
  Import,
  ImportFrom,
  Global,
  Nonlocal,
  Expr,
  Pass,
  Break,
  Continue,
};

struct Stmt {
  StmtKind kind;
  uint32_t offset;
};

using StmtList = std::span<Stmt*>;

enum class TypeParamKind : uint8_t { TypeVar, TypeVarTuple, ParamSpec };

struct TypeParam {
  std::string_view name;
  Expr* bound;          // TypeVar only; may be null
  Expr* default_value;  // may be null
  uint32_t offset;
  TypeParamKind kind;
};

struct FunctionDef : Stmt {
  std::string_view name;
  Arguments args;
  StmtList body;
  ExprList decorators;
  Expr* returns;  // may be null
  std::span<TypeParam> type_params;
};

struct ClassDef : Stmt {
  std::string_view name;
  ExprList bases;
  std::span<Keyword> keywords;
  StmtList body;
  ExprList decorators;
  std::span<TypeParam> type_params;
};

// Return (value may be null), Expr.
struct ValueStmt : Stmt {
  Expr* value;
};

struct Delete : Stmt {
  ExprList targets;
};

struct Assign : Stmt {
  ExprList targets;
  Expr* value;
};

struct TypeAlias : Stmt {
  Expr* name;
  std::span<TypeParam> type_params;
  Expr* value;
};

struct AugAssign : Stmt {
  Expr* target;
  Expr* value;
};

struct AnnAssign : Stmt {
  Expr* target;
  Expr* annotation;
  Expr* value;  // may be null
};

// For, AsyncFor.
struct For : Stmt {
  Expr* target;
  Expr* iter;
  StmtList body;
  StmtList orelse;
};

// While, If.
struct CondStmt : Stmt {
  Expr* test;
  StmtList body;
  StmtList orelse;
};

struct WithItem {
  Expr* context_expr;
  Expr* optional_vars;  // may be null
};

// With, AsyncWith.
struct With : Stmt {
  std::span<WithItem> items;
  StmtList body;
};

struct MatchCase {
  Pattern* pattern;
  Expr* guard;  // may be null
  StmtList body;
};

struct Match : Stmt {
  Expr* subject;
  std::span<MatchCase> cases;
};

struct Raise : Stmt {
  Expr* exc;    // may be null
  Expr* cause;  // may be null
};

struct ExceptHandler {
  Expr* type;  // may be null
  std::string_view name;
  StmtList body;
  uint32_t offset;
};

// Try, TryStar.
struct Try : Stmt {
  StmtList body;
  std::span<ExceptHandler> handlers;
  StmtList orelse;
  StmtList finalbody;
};

struct Assert : Stmt {
  Expr* test;
  Expr* msg;  // may be null
};

struct Alias {
  std::string_view name;    // dotted module name whole, a name, or "*"
  std::string_view asname;  // meaningful only when has_asname
  bool has_asname;
};

// An import handed over in parts (see parse_statements) comes as its first
// names, then as the same node with the next names and `continues` set.
struct Import : Stmt {
  std::span<Alias> names;
  bool continues = false;  // the names go on from the part before
};

struct ImportFrom : Stmt {
  std::string_view module;  // meaningful only when has_module
  bool has_module;
  uint32_t level;
  std::span<Alias> names;
  bool continues = false;  // as Import::continues
};

// Global, Nonlocal.
struct NameListStmt : Stmt {
  std::span<std::string_view> names;
};

struct Module {
  StmtList body;
};

}  // namespace gyx::py
