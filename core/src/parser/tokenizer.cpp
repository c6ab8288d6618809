#include "parser/tokenizer.h"

#include <bit>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>

#include "parser/byte_classes.h"
#include "parser/keywords.h"
#include "parser/scanners.h"
#include "parser/unicode.h"
#include "util/unicode.h"
#include "util/utf8.h"

namespace gyx::py {
namespace {

// The first byte at or after `p` that is not an ASCII identifier character
// (see scanners.h): names are most of a file's tokens.
inline const char* skip_ascii_ident(const char* p) {
  return skip_while<scan::ascii_ident_mask>(p);
}
// The first byte at or after `p` that is not a space: indentation runs of
// four to a dozen spaces lead most lines.
inline const char* skip_spaces(const char* p) {
  return skip_while<scan::space_mask>(p);
}

// Sixty-four bytes of the text as bit masks, bit k for the byte at
// `base` + k: which are ASCII identifier characters, which are spaces. The
// main loop finds a blank and a name's end with a shift and a bit count
// instead of loads and scans: each token's start waits for the previous
// token's end, and so for whatever finds it.
struct ByteWindow {
  uint32_t base;
  uint64_t ident, space;
};

// The window of the 64 bytes from `p` on, of which `readable` (at least 16)
// may be read; the rest count as null bytes.
inline void fill_window(const char* p, size_t readable, ByteWindow* w) {
  char copy[64];
  if (readable < 64) [[unlikely]] {
    std::memset(copy, 0, sizeof copy);
    std::memcpy(copy, p, readable);
    p = copy;
  }
  uint64_t ident = 0, spaces = 0;
  for (int k = 0; k < 4; ++k) {
    ident |= uint64_t{scan::ascii_ident_mask(p + 16 * k)} << (16 * k);
    spaces |= uint64_t{scan::space_mask(p + 16 * k)} << (16 * k);
  }
  w->ident = ident;
  w->space = spaces;
}

inline bool is_digit(unsigned char c) {
  return c >= '0' && c <= '9';
}
inline bool is_hex(unsigned char c) {
  return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// String prefix flags of an identifier that directly precedes a quote, or -1
// when it is not a prefix. Bit 0x80 marks an f-string, kStrTemplate a t-string.
int prefix_flags(const char* s, size_t n) {
  if (n == 0 || n > 2) return -1;
  int flags = 0;
  bool seen_r = false, seen_b = false, seen_u = false, seen_f = false, seen_t = false;
  for (size_t i = 0; i < n; ++i) {
    switch (s[i] | 0x20) {
      case 'r':
        if (seen_r) return -1;
        seen_r = true;
        flags |= kStrRaw;
        break;
      case 'b':
        if (seen_b) return -1;
        seen_b = true;
        flags |= kStrBytes;
        break;
      case 'u':
        if (seen_u) return -1;
        seen_u = true;
        flags |= kStrUnicode;
        break;
      case 'f':
        if (seen_f) return -1;
        seen_f = true;
        flags |= 0x80;
        break;
      case 't':
        if (seen_t) return -1;
        seen_t = true;
        flags |= kStrTemplate;
        break;
      default:
        return -1;
    }
  }
  int kinds = seen_b + seen_u + seen_f + seen_t;
  if (kinds > 1) return -1;
  if (seen_u && seen_r) return -1;
  return flags;
}

// A stack of at most N items in place: pushing and popping compile to a few
// instructions, with no growth path to keep out of line.
template <typename T, size_t N>
class FixedStack {
 public:
  bool empty() const { return size_ == 0; }
  size_t size() const { return size_; }
  const T& back() const { return items_[size_ - 1]; }
  // Callers check size() against N first.
  void push_back(const T& item) { items_[size_++] = item; }
  void pop_back() { --size_; }

 private:
  T items_[N];
  size_t size_ = 0;
};

// The tokenizer's state between logical lines. The text is followed by
// kTextPadding null bytes and holds none itself, so the scanners read
// ahead without testing for the end: a null byte past it stops every loop
// as the end would.
class LineTokenizer {
 public:
  LineTokenizer(std::string_view text, std::vector<Token>* out)
      : s_(text.data()), n_(static_cast<uint32_t>(text.size())), out_(out) {
    if (n_ >= 3 && at(0) == 0xEF && at(1) == 0xBB && at(2) == 0xBF) pos_ = 3;
    indents_.push_back(0);
    alt_indents_.push_back(0);
  }

  // Appends the tokens of the next logical line through its NEWLINE and
  // returns true; at the end of the text, appends the closing tokens
  // through ENDMARKER and returns false. A line that has made the list
  // reach `pause` tokens is left there, between two tokens, and true
  // returned: the next call goes on with it. Kept out of its caller's loop,
  // whose values would take registers from the main loop's.
  [[gnu::noinline]] bool line(size_t pause);
  // Tokens are made in place, in room laid out at the end of the list:
  // begin lays it out, flush (between lines) keeps at least kRoom slots of
  // it ahead, close ends the list after the tokens made. Between begin and close the
  // list's size counts the room too; growing a list of tokens writes
  // nothing (Token()), so laying out room costs a test of its capacity.
  void begin() {
    next_ = out_->data() + out_->size();
    open();
  }
  // After a line or lines, or after an error (then the list holds the
  // tokens of the lines before it).
  void close() { out_->resize(made()); }
  // The tokens in the list, those made since begin included.
  size_t made() const { return static_cast<size_t>(next_ - out_->data()); }

 private:
  enum class Mode : uint8_t { Literal, Expr, Spec };
  struct FMode {
    Mode mode;
    char quote;
    bool triple;
    bool raw;
    uint32_t level;  // bracket depth of this replacement field (Expr, Spec)
    uint32_t start;  // offset of the f-string's start
  };
  struct Bracket {
    char ch;
    uint32_t offset;
  };
  // The main loop's state within a line. It lives in a local of line(),
  // which its handlers take by reference and are inlined into, rather than
  // in members: every token's byte stores could alias members, which would
  // then be reloaded after each. The members get the position and the next
  // slot back around the calls of the scanners that use them (`save`,
  // `load`), which are out of the common path.
  struct Cursor {
    const char* s;        // the text (s_)
    size_t readable_end;  // the end of its padding
    uint32_t i;           // the position
    uint32_t start;       // the current token's start
    uint64_t bytes;       // the eight bytes from `start` on
    Token* out;           // the next token's slot
    Token* out_limit;     // where the room for one more step ends
    Token* limit;         // out_limit, or `out` itself when `text`
    bool text;            // f-string text comes next
    bool field;           // the tokens are in an f-string replacement field
    ByteWindow win;       // bytes from the current token's start on

    // The second and third bytes of the token.
    unsigned char c1() const { return (bytes >> 8) & 0xFF; }
    unsigned char c2() const { return (bytes >> 16) & 0xFF; }
    void put(Tok kind, uint32_t begin, uint32_t end) { *out++ = Token{begin, end, kind, 0}; }
    // The token of `len` bytes at `start`, and the position after it.
    void take(Tok kind, uint32_t len) {
      put(kind, start, start + len);
      i = start + len;
    }
  };
  // Tokens are made in room laid out for at least this many (see begin): a
  // store each, where appending one by one would test the list's capacity
  // and reload its end after every token.
  static constexpr size_t kRoom = 256;
  // The most tokens one step of the main loop makes (a line's first step
  // makes its dedents, but then the room is whole).
  static constexpr size_t kMostPerStep = 4;
  static_assert(kRoom >= kMaxIndentDepth + kMostPerStep);

  // The byte at `i`, or 0 past the end (`i` is at most a few bytes past it).
  unsigned char at(uint32_t i) const { return static_cast<unsigned char>(s_[i]); }
  bool eof(uint32_t i) const { return i >= n_; }
  void emit(Tok kind, uint32_t start, uint32_t end, uint8_t flags = 0) {
    *next_++ = Token{start, end, kind, flags};
  }
  [[noreturn]] void fail(const char* message, uint32_t offset) {
    throw_syntax_error(message, offset);
  }
  // Whether the next token is literal text of an f-string or of a format
  // specifier rather than one of Python's.
  bool in_fstring_text() const { return !fmodes_.empty() && fmodes_.back().mode != Mode::Expr; }
  // Whether a '}', ':' or '!' at `depth` brackets belongs to the innermost
  // replacement field (the caller is outside f-string text).
  bool at_field_level(size_t depth) const {
    return !fmodes_.empty() && depth == fmodes_.back().level;
  }

  // Room for twice kRoom more tokens after next_.
  void open() {
    size_t used = made();
    out_->resize(used + 2 * kRoom);
    next_ = out_->data() + used;
    room_end_ = out_->data() + out_->size();
  }
  // Between lines, and when a line fills the room. Costs a comparison
  // unless the room runs short.
  void flush() {
    if (room_end_ - next_ < static_cast<ptrdiff_t>(kRoom)) open();
  }

  // Passes blank and comment-only lines and makes the indentation tokens
  // of the line that starts at pos_ (outside brackets).
  void start_line();

  // The main loop's steps (see line()). A step takes the token at
  // `k.start`, or passes what makes none, and leaves `k.i` after it; those
  // for one class of a token's first byte are named for it. Each is called
  // from the loop alone, so the compiler inlines it (forcing it with
  // always_inline made the loop run more instructions).
  //
  // Hand the position `at` and the next slot to the members, and take them
  // back, around a call of an out-of-line scanner.
  void save(const Cursor& k, uint32_t at);
  void load(Cursor& k);
  // The first of the two rare cases tested at the head of each step: moves
  // the tokens made on to fresh room when it runs short. Returns true when
  // the list has then reached `pause` tokens: the line is left at the
  // cursor's position for the next call.
  bool make_room(Cursor& k, size_t pause);
  // The second: takes the text of an f-string when it comes next (then
  // returns true: the step is taken).
  bool take_fstring_text(Cursor& k);
  // Moves to the next token's first byte, past a single blank, and returns
  // that byte.
  unsigned char next_token_byte(Cursor& k);
  void take_name(Cursor& k);
  void take_number(Cursor& k, unsigned char c);
  void take_string(Cursor& k, unsigned char quote);
  void take_operator(Cursor& k, unsigned char c);
  void take_dot(Cursor& k);
  void take_colon(Cursor& k, unsigned char c);
  void take_exclamation(Cursor& k, unsigned char c);
  void open_bracket(Cursor& k, unsigned char c);
  void close_bracket(Cursor& k, unsigned char c);
  // Returns true when the line end ends the logical line (outside brackets).
  bool end_line(Cursor& k, unsigned char c);
  void skip_blanks(Cursor& k);
  void join_lines(Cursor& k);

  bool at_line_start_indent();
  void finish();
  void scan_name();
  void scan_number();
  uint32_t hex_number(uint32_t start);
  uint32_t octal_or_binary_number(uint32_t start, bool octal);
  uint32_t decimal_number(uint32_t start);
  bool zero_led_integer(uint32_t start, uint32_t* end);
  bool exponent(uint32_t* p);
  void scan_string(uint32_t start, int flags);
  void scan_fstring_text();
  bool end_of_number_ok(uint32_t p, const char* kind);
  uint32_t decimal_tail(uint32_t p);
  void scan_field_mark(unsigned char c);
  // The error of a byte that starts no token.
  [[noreturn, gnu::noinline, gnu::cold]] void invalid_character(unsigned char c, uint32_t offset);
  [[noreturn, gnu::noinline, gnu::cold]] void bad_continuation(uint32_t offset);
  // The error of a closing bracket that closes nothing or the wrong one.
  [[noreturn, gnu::noinline, gnu::cold]] void unmatched_bracket(char c, uint32_t offset);
  // Offset of the first '\n' or '\r' at or after `p`, or the end.
  uint32_t end_of_line(uint32_t p) const {
    return static_cast<uint32_t>(scan::skip_line_content(s_ + p) - s_);
  }
  uint32_t newline_length(uint32_t p) const {
    unsigned char c = at(p);
    if (c == '\n') return 1;
    if (c == '\r') return at(p + 1) == '\n' ? 2 : 1;
    return 0;
  }

  const char* s_;
  uint32_t n_;
  uint32_t pos_ = 0;
  std::vector<Token>* out_;
  Token* next_ = nullptr;      // the next free slot of the room
  Token* room_end_ = nullptr;  // the end of the room
  FixedStack<Bracket, kMaxBracketDepth> brackets_;
  std::vector<FMode> fmodes_;
  FixedStack<uint32_t, kMaxIndentDepth> indents_;
  FixedStack<uint32_t, kMaxIndentDepth> alt_indents_;
  bool line_start_ = true;
};

void LineTokenizer::start_line() {
  // A line starts only outside brackets and f-strings, and within the line
  // no other starts: the main loop need not test for it.
  while (line_start_) {
    line_start_ = false;
    if (!brackets_.empty() || at_line_start_indent()) break;
  }
}

void LineTokenizer::save(const Cursor& k, uint32_t at) {
  pos_ = at;
  next_ = k.out;
}

void LineTokenizer::load(Cursor& k) {
  k.i = pos_;
  k.out = next_;
  k.text = in_fstring_text();
  k.field = !fmodes_.empty();
  k.out_limit = room_end_ - kMostPerStep;
  // One test for two rare cases at each step: the room is used up, or
  // f-string text comes next (then the limit is where the tokens are, which
  // the test always meets).
  k.limit = k.text ? k.out : k.out_limit;
}

bool LineTokenizer::make_room(Cursor& k, size_t pause) {
  next_ = k.out;
  flush();
  if (made() >= pause) [[unlikely]] {
    pos_ = k.i;
    return true;
  }
  k.out = next_;
  k.out_limit = room_end_ - kMostPerStep;
  k.limit = k.text ? k.out : k.out_limit;
  return false;
}

bool LineTokenizer::take_fstring_text(Cursor& k) {
  if (!k.text) return false;
  save(k, k.i);
  scan_fstring_text();
  load(k);
  return true;
}

unsigned char LineTokenizer::next_token_byte(Cursor& k) {
  // The window is moved when fewer than 16 of its bytes lie ahead (a name
  // or a number rarely runs further; one that does is finished by a scan).
  // The shifts below stay under 64 while the offset is at most 61.
  if (k.i - k.win.base > 48) [[unlikely]] {
    k.win.base = k.i;
    fill_window(k.s + k.i, k.readable_end - k.i, &k.win);
  }
  // The usual single blank between tokens is skipped with no branch, its
  // test a bit of the window; longer runs and tabs take the dispatch.
  // Operators find their second and third bytes at hand.
  const uint32_t blank = (k.win.space >> (k.i - k.win.base)) & 1;
  k.bytes = load8(k.s + k.i) >> (8 * blank);
  k.i += blank;
  k.start = k.i;
  return k.bytes & 0xFF;
}

void LineTokenizer::take_name(Cursor& k) {
  // Bits from the name's second byte on; a run to the window's end goes on
  // past it.
  const char* const s = k.s;
  uint32_t offset = k.start - k.win.base;
  uint64_t stop = ~k.win.ident >> (offset + 1);
  uint32_t end = k.start + 1 + static_cast<uint32_t>(std::countr_zero(stop));
  if (end >= k.win.base + 64) [[unlikely]] {
    end = static_cast<uint32_t>(skip_ascii_ident(s + k.win.base + 64) - s);
  }
  if (kChars.cls[static_cast<unsigned char>(s[end])] & 16) [[unlikely]] {
    // A name that goes on with non-ASCII characters, or a string's prefix.
    save(k, k.start);
    scan_name();
    load(k);
    return;
  }
  k.take(keyword_kind(s + k.start, end - k.start), end - k.start);
}

void LineTokenizer::take_number(Cursor& k, unsigned char c) {
  // Small decimal integers are most numbers: settled here when their run
  // of identifier characters is all digits (no underscore, exponent or
  // suffix), no fraction follows and no leading zero.
  const char* const s = k.s;
  uint32_t offset = k.start - k.win.base;
  uint64_t run = ~k.win.ident >> offset;
  uint32_t len = static_cast<uint32_t>(std::countr_zero(run));
  // Digits from the start, up to 16: longer numbers take the scan.
  uint32_t digits = static_cast<uint32_t>(std::countr_zero(~scan::digit_mask(s + k.start)));
  if (k.start + len < k.win.base + 64 && digits >= len && s[k.start + len] != '.' &&
      (c != '0' || len == 1)) {
    k.take(Tok::Number, len);
    return;
  }
  save(k, k.start);
  scan_number();
  load(k);
}

void LineTokenizer::take_string(Cursor& k, unsigned char quote) {
  // A one-line string with no escape, the usual kind, is settled here; any
  // other takes the full scan from its start.
  if (!(k.c1() == quote && k.c2() == quote)) {
    const char* s = k.s;
    const char* close = scan::skip_string_content(s + k.start + 1, static_cast<char>(quote), false);
    if (static_cast<unsigned char>(*close) == quote) {
      k.take(Tok::String, static_cast<uint32_t>(close + 1 - (s + k.start)));
      return;
    }
  }
  save(k, k.start);
  scan_string(k.start, 0);
  load(k);
}

void LineTokenizer::take_operator(Cursor& k, unsigned char c) {
  const OperatorForms& forms = kBytes.ops[c];
  Tok kind = forms.one;
  uint32_t len = 1;
  if (k.c1() == '=') {
    if (forms.equal != Tok::EndMarker) kind = forms.equal, len = 2;
  } else if (k.c1() == c) {
    if (forms.twice != Tok::EndMarker) {
      if (k.c2() == '=') kind = forms.twice_equal, len = 3;
      else kind = forms.twice, len = 2;
    }
  } else if (c == '-' && k.c1() == '>') {
    kind = Tok::RArrow, len = 2;
  }
  k.take(kind, len);
}

void LineTokenizer::take_dot(Cursor& k) {
  if (is_digit(k.c1())) {
    save(k, k.start);
    scan_number();
    load(k);
  } else if (k.c1() == '.' && k.c2() == '.') {
    k.take(Tok::Ellipsis, 3);
  } else {
    k.take(Tok::Dot, 1);
  }
}

void LineTokenizer::take_colon(Cursor& k, unsigned char c) {
  if (k.field && at_field_level(brackets_.size())) [[unlikely]] {
    save(k, k.start);
    scan_field_mark(c);
    load(k);
  } else if (k.c1() == '=') {
    k.take(Tok::ColonEqual, 2);
  } else {
    k.take(Tok::Colon, 1);
  }
}

void LineTokenizer::take_exclamation(Cursor& k, unsigned char c) {
  if (k.c1() == '=') {
    k.take(Tok::NotEqual, 2);
    return;
  }
  save(k, k.start);
  if (!(k.field && at_field_level(brackets_.size()))) invalid_character(c, k.start);
  scan_field_mark(c);
  load(k);
}

void LineTokenizer::open_bracket(Cursor& k, unsigned char c) {
  if (brackets_.size() >= kMaxBracketDepth) [[unlikely]] {
    save(k, k.start);
    fail("too many nested parentheses", k.start);
  }
  brackets_.push_back(Bracket{static_cast<char>(c), k.start});
  k.take(kBytes.ops[c].one, 1);
}

void LineTokenizer::close_bracket(Cursor& k, unsigned char c) {
  if (k.field && c == '}' && at_field_level(brackets_.size())) [[unlikely]] {
    save(k, k.start);
    scan_field_mark(c);
    load(k);
    return;
  }
  char want = brackets_.empty()            ? 0
              : brackets_.back().ch == '(' ? ')'
              : brackets_.back().ch == '[' ? ']'
                                           : '}';
  if (static_cast<char>(c) != want) [[unlikely]] {
    save(k, k.start);
    unmatched_bracket(static_cast<char>(c), k.start);
  }
  brackets_.pop_back();
  k.take(kBytes.ops[c].one, 1);
}

bool LineTokenizer::end_line(Cursor& k, unsigned char c) {
  k.i += c == '\r' && k.c1() == '\n' ? 2 : 1;
  if (brackets_.empty()) {
    k.put(Tok::Newline, k.start, k.start + 1);
    save(k, k.i);
    line_start_ = true;
    flush();
    return true;
  }
  // A line inside brackets: its indentation means nothing, and is passed
  // here rather than by a step of its own.
  k.i = static_cast<uint32_t>(skip_spaces(k.s + k.i) - k.s);
  return false;
}

void LineTokenizer::skip_blanks(Cursor& k) {
  k.i = static_cast<uint32_t>(skip_spaces(k.s + k.i) - k.s);
  while (is_blank(static_cast<unsigned char>(k.s[k.i]))) ++k.i;
}

void LineTokenizer::join_lines(Cursor& k) {
  uint32_t nl = newline_length(k.i + 1);
  if (nl == 0) [[unlikely]] {
    save(k, k.start);
    bad_continuation(k.start);
  }
  k.i += 1 + nl;
  if (eof(k.i)) [[unlikely]] {
    save(k, k.start);
    fail("unexpected EOF while parsing", k.start);
  }
}

bool LineTokenizer::line(size_t pause) {
  start_line();
  Cursor k{.s = s_, .readable_end = size_t{n_} + kTextPadding};
  load(k);
  // The window holds the bytes from a token's start on to at least 16 past
  // it; a base past the position makes the first step fill it.
  k.win = ByteWindow{k.i + 1, 0, 0};
  for (;;) {
    if (k.out >= k.limit) [[unlikely]] {
      if (k.out >= k.out_limit && make_room(k, pause)) return true;
      if (take_fstring_text(k)) continue;
    }
    const unsigned char c = next_token_byte(k);
    switch (kBytes.cls[c]) {
      case kName:
        take_name(k);
        continue;
      case kDigit:
        take_number(k, c);
        continue;
      case kSingle:
        k.take(kBytes.ops[c].one, 1);
        continue;
      case kOperator:
        take_operator(k, c);
        continue;
      case kOpen:
        open_bracket(k, c);
        continue;
      case kClose:
        close_bracket(k, c);
        continue;
      case kDot:
        take_dot(k);
        continue;
      case kColon:
        take_colon(k, c);
        continue;
      case kLineEnd:
        if (end_line(k, c)) return true;
        continue;
      case kHash:
        k.i = static_cast<uint32_t>(scan::skip_line_content(k.s + k.i) - k.s);
        continue;
      case kBlank:
        skip_blanks(k);
        continue;
      case kQuote:
        take_string(k, c);
        continue;
      case kNonAscii:
        save(k, k.start);
        scan_name();
        load(k);
        continue;
      case kBackslash:
        join_lines(k);
        continue;
      case kExclamation:
        take_exclamation(k, c);
        continue;
      case kEnd:
        // The text holds no null byte (check_source_text): this is the
        // padding, so the end.
        save(k, k.start);
        finish();
        return false;
      case kInvalid:
        save(k, k.start);
        invalid_character(c, k.start);
      default:
        // Every byte has one of the classes above.
        __builtin_unreachable();
    }
  }
}

// Handles the indentation of a new logical line. Returns false when the line
// is blank or holds only a comment (nothing emitted, line consumed up to its
// newline or the end).
bool LineTokenizer::at_line_start_indent() {
  uint32_t col = 0, alt = 0;
  // Indentation cannot be split over lines: the column of the first
  // backslash continuation (when not 0) is the line's indentation.
  uint32_t cont_col = 0;
  for (;;) {
    unsigned char c = at(pos_);
    if (c == ' ') {
      // Runs of spaces are the common case.
      uint32_t p = static_cast<uint32_t>(skip_spaces(s_ + pos_ + 1) - s_);
      col += p - pos_;
      alt += p - pos_;
      pos_ = p;
      continue;
    }
    if (c == '\t') {
      col = (col / 8 + 1) * 8;
      ++alt;
    } else if (c == '\f') {
      col = alt = 0;
    } else if (c == '\\') {
      uint32_t nl = newline_length(pos_ + 1);
      if (nl == 0) bad_continuation(pos_);
      if (cont_col == 0) cont_col = col;
      pos_ += 1 + nl;
      if (eof(pos_)) fail("unexpected EOF while parsing", pos_);
      continue;
    } else {
      break;
    }
    ++pos_;
  }
  if (cont_col != 0) col = alt = cont_col;
  unsigned char c = at(pos_);
  if (eof(pos_)) return true;
  if (c == '#' || c == '\n' || c == '\r') {
    pos_ = end_of_line(pos_);
    pos_ += newline_length(pos_);
    line_start_ = true;
    return false;
  }
  if (col == indents_.back()) {
    if (alt != alt_indents_.back())
      fail("inconsistent use of tabs and spaces in indentation", pos_);
  } else if (col > indents_.back()) {
    if (alt <= alt_indents_.back())
      fail("inconsistent use of tabs and spaces in indentation", pos_);
    if (indents_.size() >= kMaxIndentDepth) fail("too many levels of indentation", pos_);
    indents_.push_back(col);
    alt_indents_.push_back(alt);
    emit(Tok::Indent, pos_, pos_);
  } else {
    while (indents_.size() > 1 && col < indents_.back()) {
      indents_.pop_back();
      alt_indents_.pop_back();
      emit(Tok::Dedent, pos_, pos_);
    }
    if (col != indents_.back()) fail("unindent does not match any outer indentation level", pos_);
    if (alt != alt_indents_.back())
      fail("inconsistent use of tabs and spaces in indentation", pos_);
  }
  return true;
}

void LineTokenizer::finish() {
  // The room then holds the closing tokens: at most a newline, a dedent per
  // indentation level and the end marker.
  flush();
  if (!fmodes_.empty()) fail("unterminated f-string literal", fmodes_.back().start);
  if (!brackets_.empty()) {
    std::string msg = std::string("'") + brackets_.back().ch + "' was never closed";
    throw_syntax_error(std::move(msg), brackets_.back().offset);
  }
  if (made() != 0) {
    Tok last = next_[-1].kind;
    if (last != Tok::Newline && last != Tok::Dedent && last != Tok::Indent)
      emit(Tok::Newline, n_, n_);
  }
  while (indents_.size() > 1) {
    indents_.pop_back();
    emit(Tok::Dedent, n_, n_);
  }
  emit(Tok::EndMarker, n_, n_);
}

void LineTokenizer::scan_name() {
  uint32_t start = pos_;
  uint8_t flags = 0;
  bool first = true;
  // The caller saw an identifier start or a non-ASCII byte here.
  if (at(pos_) < 0x80) {
    ++pos_;
    first = false;
  }
  for (;;) {
    pos_ = static_cast<uint32_t>(skip_ascii_ident(s_ + pos_) - s_);
    unsigned char c = at(pos_);
    if (c < 0x80) {
      break;
    } else {
      size_t next = pos_;
      char32_t cp = next_code_point(std::string_view(s_, n_), &next);
      if (cp == kInvalidCodePoint) fail("invalid UTF-8 in source", pos_);
      int len = static_cast<int>(next - pos_);
      if (!(first ? is_xid_start(cp) : is_xid_continue(cp))) {
        if (first) {
          char buf[96];
          std::snprintf(buf, sizeof buf, "invalid character '%.*s' (U+%04X)", len, s_ + pos_,
                        static_cast<unsigned>(cp));
          fail(buf, pos_);
        }
        break;
      }
      flags = kNameNonAscii;
      pos_ += static_cast<uint32_t>(len);
    }
    first = false;
  }
  unsigned char next = at(pos_);
  if ((next == '\'' || next == '"') && flags == 0) {
    int pf = prefix_flags(s_ + start, pos_ - start);
    if (pf >= 0) {
      scan_string(start, pf);
      return;
    }
  }
  Tok kind = flags ? Tok::Name : keyword_kind(s_ + start, pos_ - start);
  emit(kind, start, pos_, flags);
}

// Digits and single underscores between digits, from `p`; returns the
// position after them.
uint32_t LineTokenizer::decimal_tail(uint32_t p) {
  for (;;) {
    while (is_digit(at(p))) ++p;
    if (at(p) != '_') return p;
    if (!is_digit(at(p + 1))) fail("invalid decimal literal", p);
    ++p;
  }
}

// A number may be followed directly by a keyword that starts with one of a
// few letters ("1if x else 2"); any other identifier character is an error.
bool LineTokenizer::end_of_number_ok(uint32_t p, const char* kind) {
  unsigned char c = at(p);
  auto look = [&](const char* rest) {
    size_t len = std::strlen(rest);
    return p + 1 + len <= n_ && std::memcmp(s_ + p + 1, rest, len) == 0;
  };
  bool ok = false;
  switch (c) {
    case 'a':
      ok = look("nd");
      break;
    case 'e':
      ok = look("lse");
      break;
    case 'f':
      ok = look("or");
      break;
    case 'i':
      ok = at(p + 1) == 'f' || at(p + 1) == 'n' || at(p + 1) == 's';
      break;
    case 'o':
      ok = look("r");
      break;
    case 'n':
      ok = look("ot");
      break;
    default:
      break;
  }
  if (ok) return true;
  if (!eof(p) && c < 0x80 && is_ascii_ident_char(c)) {
    std::string msg = std::string("invalid ") + kind + " literal";
    throw_syntax_error(std::move(msg), p);
  }
  return true;
}

void LineTokenizer::scan_number() {
  uint32_t start = pos_;
  unsigned char base = at(start + 1) | 0x20;
  uint32_t end;
  if (at(start) == '0' && base == 'x') end = hex_number(start);
  else if (at(start) == '0' && (base == 'o' || base == 'b'))
    end = octal_or_binary_number(start, base == 'o');
  else end = decimal_number(start);
  emit(Tok::Number, start, end);
  pos_ = end;
}

// 0x followed by hex digits, single underscores allowed before each group.
// Returns the end of the number.
uint32_t LineTokenizer::hex_number(uint32_t start) {
  uint32_t p = start + 2;
  bool any = false;
  for (;;) {
    if (at(p) == '_') ++p;
    if (!is_hex(at(p))) break;
    while (is_hex(at(p))) ++p;
    any = true;
  }
  if (!any || at(p - 1) == '_') fail("invalid hexadecimal literal", p);
  end_of_number_ok(p, "hexadecimal");
  return p;
}

// 0o or 0b followed by digits of that base, as hex_number.
uint32_t LineTokenizer::octal_or_binary_number(uint32_t start, bool octal) {
  const char* kind = octal ? "octal" : "binary";
  unsigned char maxd = octal ? '7' : '1';
  uint32_t p = start + 2;
  bool any = false;
  for (;;) {
    if (at(p) == '_') ++p;
    if (!(at(p) >= '0' && at(p) <= maxd)) break;
    while (at(p) >= '0' && at(p) <= maxd) ++p;
    any = true;
  }
  if (is_digit(at(p))) {
    std::string msg =
        std::string("invalid digit '") + static_cast<char>(at(p)) + "' in " + kind + " literal";
    throw_syntax_error(std::move(msg), p);
  }
  if (!any || at(p - 1) == '_') {
    std::string msg = std::string("invalid ") + kind + " literal";
    throw_syntax_error(std::move(msg), p);
  }
  end_of_number_ok(p, kind);
  return p;
}

// A decimal integer, a float or an imaginary number, starting with a digit
// or with '.' and a digit. Returns the end of the number.
uint32_t LineTokenizer::decimal_number(uint32_t start) {
  uint32_t p = start;
  bool fraction;
  if (at(p) == '.') {
    fraction = true;
  } else if (at(p) == '0') {
    if (zero_led_integer(start, &p)) return p;
    fraction = at(p) == '.';
  } else {
    p = decimal_tail(p);
    fraction = at(p) == '.';
  }
  if (fraction) {
    ++p;  // the '.'
    if (is_digit(at(p))) p = decimal_tail(p);
  }
  if ((at(p) | 0x20) == 'e') {
    uint32_t e = p;
    if (!exponent(&p)) {
      // No digits: the 'e' starts what follows ("1else").
      end_of_number_ok(e, "decimal");
      return e;
    }
  }
  if ((at(p) | 0x20) == 'j') {
    ++p;
    end_of_number_ok(p, "imaginary");
  } else {
    end_of_number_ok(p, "decimal");
  }
  return p;
}

// The digits of a decimal number that starts with '0': zeros, then maybe
// other digits, up to `*end`. Returns true when they are the whole number,
// an integer, which then may hold only zeros; false when a fraction, an
// exponent or an imaginary part follows (then any digits are allowed).
bool LineTokenizer::zero_led_integer(uint32_t start, uint32_t* end) {
  uint32_t p = start;
  for (;;) {
    if (at(p) == '_') {
      if (!is_digit(at(p + 1))) fail("invalid decimal literal", p);
      ++p;
    }
    if (at(p) != '0') break;
    ++p;
  }
  bool nonzero = false;
  if (is_digit(at(p))) {
    nonzero = true;
    p = decimal_tail(p);
  }
  *end = p;
  unsigned char d = at(p);
  if (d == '.' || (d | 0x20) == 'e' || (d | 0x20) == 'j') return false;
  if (nonzero) fail("leading zeros in decimal integer literals are not permitted", start);
  end_of_number_ok(p, "decimal");
  return true;
}

// The exponent whose 'e' is at `*p`: moves `*p` past its digits and returns
// true, or returns false when no sign or digit follows the 'e'.
bool LineTokenizer::exponent(uint32_t* p) {
  unsigned char d = at(*p + 1);
  if (d == '+' || d == '-') {
    if (!is_digit(at(*p + 2))) fail("invalid decimal literal", *p + 2);
    *p = decimal_tail(*p + 2);
    return true;
  }
  if (!is_digit(d)) return false;
  *p = decimal_tail(*p + 1);
  return true;
}

void LineTokenizer::scan_string(uint32_t start, int flags) {
  uint32_t p = pos_;
  char q = static_cast<char>(at(p));
  bool triple =
      at(p + 1) == static_cast<unsigned char>(q) && at(p + 2) == static_cast<unsigned char>(q);
  uint8_t tflags = static_cast<uint8_t>((flags & ~0x80) | (triple ? kStrTriple : 0));
  p += triple ? 3 : 1;
  if (flags & (0x80 | kStrTemplate)) {
    size_t nested = 0;
    for (const FMode& m : fmodes_) nested += m.mode == Mode::Literal;
    if (nested + 1 >= kMaxFStringDepth) fail("too many nested f-strings", start);
    emit(Tok::FStringStart, start, p, tflags);
    fmodes_.push_back(FMode{Mode::Literal, q, triple, (flags & kStrRaw) != 0, 0, start});
    pos_ = p;
    return;
  }
  // Inside a replacement field, a string left open with the f-string's own
  // quote most likely means a missing '}'.
  auto unterminated = [&]() {
    if (!fmodes_.empty() && fmodes_.back().quote == q && fmodes_.back().triple == triple) {
      fail("f-string: expecting '}'", start);
    }
    fail(triple ? "unterminated triple-quoted string literal" : "unterminated string literal",
         start);
  };
  for (;;) {
    p = static_cast<uint32_t>(scan::skip_string_content(s_ + p, q, triple) - s_);
    if (eof(p)) unterminated();
    unsigned char c = at(p);
    if (c == static_cast<unsigned char>(q)) {
      if (!triple) {
        ++p;
        break;
      }
      if (at(p + 1) == c && at(p + 2) == c) {
        p += 3;
        break;
      }
      ++p;
    } else if (c == '\\') {
      tflags |= kStrNeedsDecoding;
      if (eof(p + 1)) ++p;
      else p += 1 + (newline_length(p + 1) ? newline_length(p + 1) : 1);
    } else if ((c == '\n' || c == '\r') && !triple) {
      unterminated();
    } else {
      if (c == '\r') tflags |= kStrNeedsDecoding;
      ++p;
    }
  }
  emit(Tok::String, start, p, tflags);
  pos_ = p;
}

// Literal text of an f-string, or of a format specifier, up to the next
// replacement field, the end of the format specifier or the closing quote.
void LineTokenizer::scan_fstring_text() {
  FMode& m = fmodes_.back();
  const bool spec = m.mode == Mode::Spec;
  uint32_t start = pos_;
  uint32_t p = pos_;
  auto flush = [&](uint32_t end) {
    if (end > start) emit(Tok::FStringMiddle, start, end, m.raw ? kStrRaw : 0);
  };
  for (;;) {
    if (eof(p))
      fail(m.triple ? "unterminated triple-quoted f-string literal"
                    : "unterminated f-string literal",
           m.start);
    unsigned char c = at(p);
    if (c == static_cast<unsigned char>(m.quote) &&
        (!m.triple || (at(p + 1) == c && at(p + 2) == c))) {
      if (spec) fail("f-string: expecting '}'", p);
      flush(p);
      uint32_t len = m.triple ? 3 : 1;
      emit(Tok::FStringEnd, p, p + len);
      pos_ = p + len;
      fmodes_.pop_back();
      return;
    }
    if (c == '{') {
      if (!spec && at(p + 1) == '{') {
        p += 2;
        continue;
      }
      flush(p);
      if (brackets_.size() >= kMaxBracketDepth) fail("too many nested parentheses", p);
      size_t fields = 0;
      for (auto it = fmodes_.rbegin(); it != fmodes_.rend() && it->mode != Mode::Literal; ++it)
        ++fields;
      if (fields >= 3) fail("f-string: expressions nested too deeply", p);
      emit(Tok::LBrace, p, p + 1);
      brackets_.push_back(Bracket{'{', p});
      FMode field{Mode::Expr, m.quote, m.triple, m.raw, static_cast<uint32_t>(brackets_.size()),
                  m.start};
      fmodes_.push_back(field);
      pos_ = p + 1;
      return;
    }
    if (c == '}') {
      if (!spec && at(p + 1) == '}') {
        p += 2;
        continue;
      }
      if (!spec) fail("f-string: single '}' is not allowed", p);
      flush(p);
      emit(Tok::RBrace, p, p + 1);
      brackets_.pop_back();
      fmodes_.pop_back();
      pos_ = p + 1;
      return;
    }
    if (c == '\\') {
      unsigned char d = at(p + 1);
      if (d == '{' || d == '}') {
        ++p;
        continue;
      }
      if (!m.raw && d == 'N' && at(p + 2) == '{') {
        p += 3;
        while (!eof(p) && at(p) != '}' && at(p) != static_cast<unsigned char>(m.quote) &&
               at(p) != '\n')
          ++p;
        if (at(p) == '}') ++p;
        continue;
      }
      if (eof(p + 1)) {
        ++p;
        continue;
      }
      uint32_t nl = newline_length(p + 1);
      p += 1 + (nl ? nl : 1);
      continue;
    }
    if ((c == '\n' || c == '\r') && !m.triple) {
      if (spec)
        fail("f-string: newlines are not allowed in format specifiers for single quoted f-strings",
             p);
      fail("unterminated f-string literal", m.start);
    }
    ++p;
  }
}

// A '}', ':' or '!' of the innermost replacement field, at its own
// bracket depth: '}' ends the field, ':' starts its format specifier and
// '!' its conversion.
void LineTokenizer::scan_field_mark(unsigned char c) {
  uint32_t p = pos_;
  if (c == '}') {
    emit(Tok::RBrace, p, p + 1);
    brackets_.pop_back();
    fmodes_.pop_back();
  } else if (c == ':') {
    emit(Tok::Colon, p, p + 1);
    fmodes_.back().mode = Mode::Spec;
  } else {
    emit(Tok::Exclamation, p, p + 1);
  }
  pos_ = p + 1;
}

void LineTokenizer::unmatched_bracket(char c, uint32_t offset) {
  if (brackets_.empty()) {
    std::string msg = std::string("unmatched '") + c + "'";
    throw_syntax_error(std::move(msg), offset);
  }
  std::string msg = std::string("closing parenthesis '") + c +
                    "' does not match opening parenthesis '" + brackets_.back().ch + "'";
  throw_syntax_error(std::move(msg), offset);
}

void LineTokenizer::invalid_character(unsigned char c, uint32_t offset) {
  char buf[64];
  if (c >= 0x20 && c < 0x7F)
    std::snprintf(buf, sizeof buf, "invalid character '%c' (U+%04X)", c, c);
  else std::snprintf(buf, sizeof buf, "invalid non-printable character U+%04X", c);
  fail(buf, offset);
}

// A backslash at `offset` not followed by a line end.
void LineTokenizer::bad_continuation(uint32_t offset) {
  if (eof(offset + 1)) fail("unexpected EOF while parsing", offset);
  fail("unexpected character after line continuation character", offset);
}

}  // namespace

namespace {

// The text with its padding, for a caller whose text has none.
struct PaddedCopy {
  std::string bytes;
};

std::string padded_copy(std::string_view text) {
  std::string bytes;
  bytes.reserve(text.size() + kTextPadding);
  bytes.append(text);
  bytes.append(kTextPadding, '\0');
  return bytes;
}

}  // namespace

// The tokens that TokenStream::next_lines makes at least before it returns,
// unless the text ends first. A thousand at a stretch lets the tokenizer's
// loop and its reader's each run long stretches instead of taking turns
// every few lines, which the processor runs faster for the same
// instructions (a few dozen was 3-5 % slower to parse; whole files at once
// were slower still, their tokens no longer in cache).
constexpr size_t kLineBatch = 1024;

// TokenStream's inside; the work is done in the anonymous namespace, where
// the compiler inlines it freely.
class Tokenizer : private PaddedCopy, public LineTokenizer {
 public:
  Tokenizer(std::string_view text, std::vector<Token>* out, bool padded)
      : PaddedCopy{padded ? std::string() : padded_copy(text)},
        LineTokenizer(padded ? text : std::string_view(bytes.data(), text.size()), out) {}
};

Status<SyntaxError> check_source_text(std::string_view text) {
  if (text.size() >= 0xFFFFFFF0u) return failure(SyntaxError{"source text too large", 0});
  // A null byte anywhere, comments included, is an error (as in CPython).
  if (const void* nul = std::memchr(text.data(), '\0', text.size())) {
    return failure(SyntaxError{"source code cannot contain null bytes",
                               static_cast<uint32_t>(static_cast<const char*>(nul) - text.data())});
  }
  return {};
}

TokenStream::TokenStream(std::string_view text, std::vector<Token>* out, bool padded,
                         size_t line_part)
    : tokenizer_(std::make_unique<Tokenizer>(text, out, padded)), line_part_(line_part) {}

TokenStream::~TokenStream() = default;

Result<bool, SyntaxError> TokenStream::next_lines() {
  if (done_) return false;
  // An error leaves done_ set: the stream stays failed.
  done_ = true;
  tokenizer_->begin();
  // Lines are made many at a time (kLineBatch): a call, and a reader's turn
  // to take them, per line would cost about as much as making a short
  // line's tokens. The reader's verdict does not depend on how far ahead the
  // lines are made: an error of the tokenizer wins over the reader's
  // wherever it lies in the text.
  const size_t enough = tokenizer_->made() + kLineBatch;
  const size_t pause = tokenizer_->made() + line_part_;
  try {
    bool more;
    do {
      more = tokenizer_->line(pause);
    } while (more && tokenizer_->made() < enough);
    done_ = !more;
  } catch (SyntaxErrorException& e) {
    // The tokens before the error are the caller's as well.
    tokenizer_->close();
    return failure(std::move(e.error));
  }
  tokenizer_->close();
  return !done_;
}

Status<SyntaxError> tokenize(std::string_view text, std::vector<Token>* tokens) {
  tokens->clear();
  // Python averages well over four bytes per token; one allocation suffices.
  tokens->reserve(text.size() / 4 + 16);
  if (Status<SyntaxError> checked = check_source_text(text); !checked.ok()) return checked;
  TokenStream stream(text, tokens);
  for (;;) {
    Result<bool, SyntaxError> more = stream.next_lines();
    if (!more.ok()) return failure(more.error());
    if (!*more) return {};
  }
}

}  // namespace gyx::py
