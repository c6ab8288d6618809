/*
 * Walks a parsed Python module and records its imports into a caller's ImportList, reusing the
 * items and text memory that an earlier file left there. visit_stmt records Import and ImportFrom
 * statements, at module level unless local_imports is set, and descends into compound statements.
 * visit_expr walks expressions with an explicit stack, and test_string_import records string
 * literals that look like dotted module names: any such constant, or the argument of an import
 * call. Each record gets a 1-based line from line_of, which counts newlines with SSE2 where it can
 * and caches per-block counts and its last position. An import handed over in parts arrives as a
 * first node followed by continuation nodes, whose names go onto the last record.
 */
#include "parser/import_collector.h"

#include <algorithm>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "util/unicode.h"
#include "util/utf8.h"

namespace gyx {

using namespace py;

ImportCollector::ImportCollector(std::string_view text, const ParseConfig& config, ImportList* out)
    : text_(text), imports_(*out), config_(config) {
  // Only the size is reset. Items from an earlier file stay and are overwritten in place by
  // add_import, keeping the memory of their texts.
  imports_.size = 0;
}

namespace {

// The number of '\n' bytes in text[from, to), for a range shorter than
// 4064 bytes (each byte lane counts its own matches, up to 255). Reads
// nothing outside text[0, to).
size_t count_newlines(const char* text, size_t from, size_t to) {
  size_t i = from;
#ifdef __SSE2__
  // The vector path needs at least 16 bytes of text, because its tail step loads the 16 bytes that
  // end at `to`; shorter texts take the byte loop.
  if (to >= 16) {
    const __m128i newline = _mm_set1_epi8('\n');
    auto matches = [&](size_t at) {  // -1 in each lane of text[at, at + 16) that is '\n'
      return _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(text + at)), newline);
    };
    __m128i lanes = _mm_setzero_si128();
    for (; to - i >= 64; i += 64) {
      // Each lane of a comparison is -1 on a match, so the sum of four is minus that lane's
      // matches in 64 bytes, and subtracting it adds them.
      lanes = _mm_sub_epi8(lanes, _mm_add_epi8(_mm_add_epi8(matches(i), matches(i + 16)),
                                               _mm_add_epi8(matches(i + 32), matches(i + 48))));
    }
    for (; to - i >= 16; i += 16) lanes = _mm_sub_epi8(lanes, matches(i));
    if (i < to) {
      // The 16 bytes before `to`, less the first `skip` of them (counted
      // already, or before `from`).
      const size_t skip = i - (to - 16);
      const __m128i lane = _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
      const __m128i mask = _mm_cmpgt_epi8(lane, _mm_set1_epi8(static_cast<char>(skip - 1)));
      lanes = _mm_sub_epi8(lanes, _mm_and_si128(matches(to - 16), mask));
    }
    // Sums the unsigned counts of the eight lanes in each half into two 64-bit fields, which are
    // then added for the total.
    const __m128i sums = _mm_sad_epu8(lanes, _mm_setzero_si128());
    return static_cast<size_t>(_mm_cvtsi128_si32(sums)) +
           static_cast<size_t>(_mm_cvtsi128_si32(_mm_unpackhi_epi64(sums, sums)));
  }
#endif
  size_t count = 0;
  for (; i < to; ++i) count += text[i] == '\n';
  return count;
}

}  // namespace

uint32_t ImportCollector::line_of(uint32_t offset) const {
  const size_t at = std::min<size_t>(offset, text_.size());
  // Fast path for an offset at or after the previous one, at most kLineBlock bytes on. Only the
  // gap is counted and added to the line already found.
  if (at >= last_at_ && at - last_at_ <= kLineBlock) {
    last_line_ += static_cast<uint32_t>(count_newlines(text_.data(), last_at_, at));
    last_at_ = static_cast<uint32_t>(at);
    return last_line_;
  }
  // The index is extended only as far as a recorded import needs it: with
  // the defaults the imports are mostly at the top of a file, and the rest
  // of the text is never scanned. Any offset, earlier or later than the
  // last, then costs at most one block's count past the index.
  const size_t block = at / kLineBlock;
  // block_lines_[k] holds the newlines in text[0, (k + 1) * kLineBlock). For example, an offset
  // 2.5 blocks in has block 2 and needs entries 0 and 1. Each counted range ends at or before
  // `at`, so no read goes past the text.
  if (size_t k = block_lines_.size(); k < block) {
    block_lines_.resize(block);
    for (uint32_t lines = k == 0 ? 0 : block_lines_[k - 1]; k < block; ++k) {
      lines +=
          static_cast<uint32_t>(count_newlines(text_.data(), k * kLineBlock, (k + 1) * kLineBlock));
      block_lines_[k] = lines;
    }
  }
  const size_t before = block == 0 ? 0 : block_lines_[block - 1];
  last_at_ = static_cast<uint32_t>(at);
  last_line_ =
      static_cast<uint32_t>(before + count_newlines(text_.data(), block * kLineBlock, at)) + 1;
  return last_line_;
}

// True when the text is one or more parts joined by single dots. Each part starts with a letter or
// underscore (beyond ASCII, any alphabetic code point) and goes on with letters or digits. "a.b1"
// passes; "", ".a", "a..b", "a." and "1a" fail.
bool is_dotted_name(std::string_view text) {
  bool part_start = true;
  for (size_t pos = 0; pos < text.size();) {
    char32_t cp;
    unsigned char byte = static_cast<unsigned char>(text[pos]);
    bool letter, digit;
    if (byte < 0x80) {
      cp = byte;
      ++pos;
      letter = (cp >= 'a' && cp <= 'z') || (cp >= 'A' && cp <= 'Z') || cp == '_';
      digit = cp >= '0' && cp <= '9';
    } else {
      cp = next_code_point(text, &pos);
      letter = unicode::is_alphabetic(cp);
      digit = unicode::is_numeric(cp);
    }
    if (cp == '.') {
      if (part_start) return false;
      part_start = true;
      continue;
    }
    // A digit may only continue a part; any other character fails the check.
    if (!letter && (part_start || !digit)) return false;
    part_start = false;
  }
  return !part_start;
}

namespace {

// Sets `*to` to `text`, reusing the memory it holds; counts in `*grown`
// the bytes it takes beyond that memory.
void set_text(std::string* to, std::string_view text, size_t* grown) {
  // Counts the length only when the text outgrows the string's current capacity, as an estimate of
  // new heap memory.
  if (text.size() > to->capacity()) *grown += text.size();
  to->assign(text);
}

// The same for a text that may be absent.
void set_text(std::optional<std::string>* to, const std::string_view* text, size_t* grown) {
  // A null text, as for plain and string imports or a from-import with no module, clears any text
  // left from an earlier file.
  if (!text) {
    to->reset();
    return;
  }
  if (!*to) to->emplace();
  set_text(&**to, *text, grown);
}

}  // namespace

void ImportCollector::add_import(ImportKind kind, uint32_t offset, const std::string_view* module,
                                 uint32_t level, std::span<const Alias> aliases) {
  std::vector<RawImport>& items = imports_.items;
  // Every kept item is in use, so a new one is appended; otherwise the item at `size` is reused.
  if (imports_.size == items.size()) {
    // Most files hold several imports: room for a few from the first one
    // spares the list its early regrowths, each a move of every import.
    if (items.capacity() == 0) items.reserve(16);
    items.emplace_back();
  }
  // Written over an item left from an earlier file, whose texts keep their
  // memory.
  RawImport& r = items[imports_.size++];
  r.kind = kind;
  r.line = line_of(offset);
  r.level = level;
  set_text(&r.module, module, &imports_.grown);
  // Names from the item's earlier use are dropped before add_names appends the new ones to this
  // item, the last one taken.
  r.names.clear();
  add_names(aliases);
}

void ImportCollector::add_names(std::span<const Alias> aliases) {
  // Always the last recorded item, so a continuation part must arrive right after the part before
  // it, with no other import recorded in between.
  ImportedNames& names = imports_.items[imports_.size - 1].names;
  const size_t held = names.capacity_bytes();
  for (const Alias& a : aliases)
    names.push_back(ImportedName{a.name, a.has_asname ? std::optional(a.asname) : std::nullopt});
  // Only the growth of the names' capacity counts, for example 0 when a reused item already had
  // room.
  imports_.grown += names.capacity_bytes() - held;
}

void ImportCollector::record_string(std::string_view text, uint32_t offset) {
  if (!is_dotted_name(text)) return;
  // The whole text becomes the single name of a String import, with no module and level 0.
  const Alias alias{text, {}, false};
  add_import(ImportKind::String, offset, nullptr, 0, std::span<const Alias>(&alias, 1));
}

void ImportCollector::test_string_import(const Expr* e) {
  if (config_.string_imports_mode == StringImportsMode::All) {
    if (e->kind != ExprKind::Constant) return;
    auto* c = static_cast<const Constant*>(e);
    if (c->ckind != ConstKind::Str) return;
    // In All mode any string constant is a candidate, provided it has at least
    // string_imports_min_dots dots when that is positive. With 1, "os" is skipped and "a.b" is
    // recorded.
    if (config_.string_imports_min_dots > 0 &&
        static_cast<size_t>(std::count(c->value.begin(), c->value.end(), '.')) <
            config_.string_imports_min_dots) {
      return;
    }
    record_string(c->value, c->offset);
    return;
  }
  // Otherwise only a string constant given as the first argument of a call to __import__ or
  // import_module counts.
  if (e->kind != ExprKind::Call) return;
  auto* call = static_cast<const Call*>(e);
  const Expr* f = call->func;
  bool importer = false;
  if (f->kind == ExprKind::Name) {
    std::string_view id = static_cast<const Name*>(f)->id;
    importer = id == "__import__" || id == "import_module";
  } else if (f->kind == ExprKind::Attribute) {
    // Any attribute named import_module matches, whatever object it is read from.
    importer = static_cast<const Attribute*>(f)->attr == "import_module";
  }
  if (!importer || call->args.empty()) return;
  const Expr* arg = call->args[0];
  if (arg->kind != ExprKind::Constant) return;
  auto* c = static_cast<const Constant*>(arg);
  if (c->ckind != ConstKind::Str) return;
  record_string(c->value, c->offset);
}

void ImportCollector::push_children(const Expr* e) {
  auto push = [&](const Expr* child) {
    // Absent children, such as a Slice's bounds or a Yield's value, are skipped.
    if (child) stack_.push_back(child);
  };
  switch (e->kind) {
    case ExprKind::BoolOp:
    case ExprKind::Compare:
    case ExprKind::List:
    case ExprKind::Tuple:
    case ExprKind::Set:
      // A Compare is stored as a SequenceExpr too, with its left operand first.
      for (const Expr* x : static_cast<const SequenceExpr*>(e)->elts) push(x);
      break;
    case ExprKind::JoinedStr:
    case ExprKind::TemplateStr:
      // The literal parts of an f-string are never import candidates.
      for (const Expr* x : static_cast<const SequenceExpr*>(e)->elts) {
        if (x->kind == ExprKind::FormattedValue) push(x);
      }
      break;
    case ExprKind::NamedExpr:
      push(static_cast<const NamedExpr*>(e)->target);
      push(static_cast<const NamedExpr*>(e)->value);
      break;
    case ExprKind::BinOp:
      push(static_cast<const BinOp*>(e)->left);
      push(static_cast<const BinOp*>(e)->right);
      break;
    case ExprKind::UnaryOp:
    case ExprKind::Await:
    case ExprKind::Yield:
    case ExprKind::YieldFrom:
    case ExprKind::Starred:
      push(static_cast<const UnaryExpr*>(e)->value);
      break;
    case ExprKind::Lambda: {
      auto* l = static_cast<const Lambda*>(e);
      for (const Param& p : l->args.params) push(p.default_value);
      push(l->body);
      break;
    }
    case ExprKind::IfExp: {
      auto* x = static_cast<const IfExp*>(e);
      push(x->test);
      push(x->body);
      push(x->orelse);
      break;
    }
    case ExprKind::Dict: {
      auto* d = static_cast<const Dict*>(e);
      for (const Expr* k : d->keys) push(k);
      for (const Expr* v : d->values) push(v);
      break;
    }
    case ExprKind::ListComp:
    case ExprKind::SetComp:
    case ExprKind::GeneratorExp:
    case ExprKind::DictComp:
      push(static_cast<const Comp*>(e)->elt);
      push(static_cast<const Comp*>(e)->value);
      break;
    case ExprKind::Call: {
      auto* c = static_cast<const Call*>(e);
      push(c->func);
      for (const Expr* a : c->args) push(a);
      for (const Keyword& k : c->keywords) push(k.value);
      break;
    }
    case ExprKind::FormattedValue:
      push(static_cast<const FormattedValue*>(e)->value);
      push(static_cast<const FormattedValue*>(e)->format_spec);
      break;
    case ExprKind::Attribute:
      push(static_cast<const Attribute*>(e)->value);
      break;
    case ExprKind::Subscript:
      push(static_cast<const Subscript*>(e)->value);
      push(static_cast<const Subscript*>(e)->slice);
      break;
    case ExprKind::Slice: {
      auto* s = static_cast<const Slice*>(e);
      push(s->lower);
      push(s->upper);
      push(s->step);
      break;
    }
    case ExprKind::Constant:
    case ExprKind::Name:
      break;
  }
}

void ImportCollector::visit_expr(const Expr* expr) {
  // With string imports off, no expression is walked at all, local imports or not; import
  // statements themselves are found by visit_stmt.
  if (!config_.string_imports || !expr) return;
  // Pre-order with an explicit stack: children are pushed, then reversed so
  // that the first child is visited first.
  size_t base = stack_.size();
  stack_.push_back(expr);
  while (stack_.size() > base) {
    const Expr* e = stack_.back();
    stack_.pop_back();
    test_string_import(e);
    size_t mark = stack_.size();
    push_children(e);
    // For example, a BinOp pushes left and then right; reversed, left is on top and is popped
    // first.
    std::reverse(stack_.begin() + static_cast<std::ptrdiff_t>(mark), stack_.end());
  }
}

void ImportCollector::visit_body(StmtList body) {
  for (const Stmt* s : body) visit_stmt(s);
}

void ImportCollector::visit_defaults(const Arguments& args) {
  for (const Param& p : args.params) visit_expr(p.default_value);
}

void ImportCollector::visit_type_params(std::span<TypeParam> params) {
  for (const TypeParam& p : params) visit_expr(p.bound);
}

void ImportCollector::visit_pattern(const Pattern* p) {
  switch (p->kind) {
    case PatternKind::MatchValue:
      visit_expr(static_cast<const MatchValue*>(p)->value);
      break;
    case PatternKind::MatchSingleton:
    case PatternKind::MatchStar:
      break;
    case PatternKind::MatchSequence:
    case PatternKind::MatchOr:
      for (const Pattern* q : static_cast<const MatchSequence*>(p)->patterns) visit_pattern(q);
      break;
    case PatternKind::MatchMapping: {
      auto* m = static_cast<const MatchMapping*>(p);
      for (const Expr* k : m->keys) visit_expr(k);
      for (const Pattern* q : m->patterns) visit_pattern(q);
      break;
    }
    case PatternKind::MatchClass: {
      auto* c = static_cast<const MatchClass*>(p);
      visit_expr(c->cls);
      for (const Pattern* q : c->patterns) visit_pattern(q);
      for (const Pattern* q : c->kwd_patterns) visit_pattern(q);
      break;
    }
    case PatternKind::MatchAs: {
      auto* a = static_cast<const MatchAs*>(p);
      // A MatchAs without a pattern is a capture or a wildcard, with nothing to walk.
      if (a->pattern) visit_pattern(a->pattern);
      break;
    }
  }
}

void ImportCollector::visit_stmt(const Stmt* s) {
  // depth_ counts nested statements, with 0 at module level. It is restored at the end, so
  // siblings see the same depth.
  const size_t d = depth_;
  depth_ = d + 1;
  if (d == 0 || config_.local_imports) {
    if (s->kind == StmtKind::Import) {
      auto* imp = static_cast<const Import*>(s);
      if (imp->continues) add_names(imp->names);
      else add_import(ImportKind::Import, s->offset, nullptr, 0, imp->names);
    } else if (s->kind == StmtKind::ImportFrom) {
      auto* imp = static_cast<const ImportFrom*>(s);
      if (imp->continues) add_names(imp->names);
      else
        add_import(ImportKind::From, s->offset, imp->has_module ? &imp->module : nullptr,
                   imp->level, imp->names);
    }
  }
  // Nested statements are entered with local_imports. With string_imports alone, statements below
  // module level are visited but neither recorded nor walked, so only expressions owned by
  // module-level statements are checked.
  if (config_.local_imports || (config_.string_imports && d == 0)) {
    switch (s->kind) {
      case StmtKind::FunctionDef:
      case StmtKind::AsyncFunctionDef: {
        auto* f = static_cast<const FunctionDef*>(s);
        visit_defaults(f->args);
        visit_body(f->body);
        // Records follow this visiting order, so string imports found in decorators come after
        // those of the body.
        for (const Expr* dec : f->decorators) visit_expr(dec);
        visit_expr(f->returns);
        visit_type_params(f->type_params);
        break;
      }
      case StmtKind::ClassDef: {
        auto* c = static_cast<const ClassDef*>(s);
        for (const Expr* b : c->bases) visit_expr(b);
        for (const Keyword& k : c->keywords) visit_expr(k.value);
        visit_body(c->body);
        for (const Expr* dec : c->decorators) visit_expr(dec);
        visit_type_params(c->type_params);
        break;
      }
      case StmtKind::Return:
      case StmtKind::Expr:
        visit_expr(static_cast<const ValueStmt*>(s)->value);
        break;
      case StmtKind::Delete:
        for (const Expr* t : static_cast<const Delete*>(s)->targets) visit_expr(t);
        break;
      case StmtKind::Assign: {
        auto* a = static_cast<const Assign*>(s);
        for (const Expr* t : a->targets) visit_expr(t);
        visit_expr(a->value);
        break;
      }
      case StmtKind::TypeAlias: {
        auto* t = static_cast<const TypeAlias*>(s);
        visit_expr(t->name);
        visit_type_params(t->type_params);
        visit_expr(t->value);
        break;
      }
      case StmtKind::AugAssign:
        visit_expr(static_cast<const AugAssign*>(s)->target);
        visit_expr(static_cast<const AugAssign*>(s)->value);
        break;
      case StmtKind::AnnAssign: {
        auto* a = static_cast<const AnnAssign*>(s);
        visit_expr(a->target);
        visit_expr(a->annotation);
        visit_expr(a->value);
        break;
      }
      case StmtKind::For:
      case StmtKind::AsyncFor: {
        auto* f = static_cast<const For*>(s);
        visit_expr(f->target);
        visit_expr(f->iter);
        visit_body(f->body);
        visit_body(f->orelse);
        break;
      }
      case StmtKind::While:
      case StmtKind::If: {
        // An elif chain is an If in the else body of an If: follow it with a
        // loop. Depth only ever matters as "module level or not", and a
        // nested If is never at module level, so this equals recursion.
        auto* c = static_cast<const CondStmt*>(s);
        for (;;) {
          visit_expr(c->test);
          visit_body(c->body);
          // The chain is followed only with local_imports. Otherwise the nested If, at depth 1,
          // would walk nothing, while following it here would check its test and body.
          if (config_.local_imports && c->kind == StmtKind::If && c->orelse.size() == 1 &&
              c->orelse[0]->kind == StmtKind::If) {
            c = static_cast<const CondStmt*>(c->orelse[0]);
            continue;
          }
          visit_body(c->orelse);
          break;
        }
        break;
      }
      case StmtKind::With:
      case StmtKind::AsyncWith: {
        auto* w = static_cast<const With*>(s);
        for (const WithItem& item : w->items) {
          visit_expr(item.context_expr);
          // Either part may be null; visit_expr returns on null.
          visit_expr(item.optional_vars);
        }
        visit_body(w->body);
        break;
      }
      case StmtKind::Match: {
        auto* m = static_cast<const Match*>(s);
        visit_expr(m->subject);
        for (const MatchCase& c : m->cases) {
          visit_pattern(c.pattern);
          visit_expr(c.guard);
          visit_body(c.body);
        }
        break;
      }
      case StmtKind::Raise:
        visit_expr(static_cast<const Raise*>(s)->exc);
        visit_expr(static_cast<const Raise*>(s)->cause);
        break;
      case StmtKind::Try:
      case StmtKind::TryStar: {
        auto* t = static_cast<const Try*>(s);
        visit_body(t->body);
        for (const ExceptHandler& h : t->handlers) {
          visit_expr(h.type);
          visit_body(h.body);
        }
        visit_body(t->orelse);
        visit_body(t->finalbody);
        break;
      }
      case StmtKind::Assert:
        visit_expr(static_cast<const Assert*>(s)->test);
        visit_expr(static_cast<const Assert*>(s)->msg);
        break;
      case StmtKind::Import:
      case StmtKind::ImportFrom:
      case StmtKind::Global:
      case StmtKind::Nonlocal:
      case StmtKind::Pass:
      case StmtKind::Break:
      case StmtKind::Continue:
        break;
    }
  }
  depth_ = d;
}

}  // namespace gyx
