#include "config/toml_reader.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <utility>

#include <fmt/format.h>

#include "util/text_position.h"
#include "util/utf8.h"

static_assert(TOML_EXCEPTIONS, "the TOML reader reports syntax errors by exception");

namespace gyx {

namespace {

// The code points the library's white-space test has no answer for. It
// cuts U+00A0..U+FEFF into blocks of 0x3FA code points from U+00A0, answers
// "no" at once for the blocks without white space and has a case for the
// other code points of blocks 5 and 7; blocks 0, 11 and 63 hold white space
// too (U+00A0, U+3000, U+FEFF, answered first) but have no case.
bool unanswered(char32_t c) {
  return (c >= 0xA1 && c <= 0x499) || (c >= 0x2C5E && c <= 0x2FFF) ||
         (c >= 0x3001 && c <= 0x3057) || (c >= 0xFB26 && c <= 0xFEFE);
}

// The library's horizontal white space: blank, tab, and these others.
bool horizontal_white_space(char32_t c) {
  return c == ' ' || c == '\t' || c == 0xA0 || c == 0x1680 || c == 0x180E ||
         (c >= 0x2000 && c <= 0x200B) || c == 0x202F || c == 0x205F || c == 0x2060 || c == 0x3000 ||
         c == 0xFEFF;
}

// The library's white space: horizontal, or a line-break character.
bool white_space(char32_t c) {
  return horizontal_white_space(c) || (c >= '\n' && c <= '\r') || c == 0x85 || c == 0x2028 ||
         c == 0x2029;
}

// What ends a value for the library: white space, a bracket, a comma or a
// comment.
bool value_terminator(char32_t c) {
  return white_space(c) || c == ']' || c == '}' || c == ',' || c == '#';
}

// Walks the text as the library reads it, as far as strings, comments,
// keys and values go, and reports the characters the library would ask
// about without an answer. Where the library has already stopped with an
// error the walk may report more: that changes no outcome.
class WhiteSpaceTests {
 public:
  // `found` is called with the offset of each such character, in order.
  WhiteSpaceTests(std::string_view text, std::function<void(size_t)> found)
      : t_(text), found_(std::move(found)) {}

  void run() {
    while (p_ < t_.size()) {
      char c = t_[p_];
      if (c == '#') {
        size_t end = t_.find('\n', p_);
        p_ = end == std::string_view::npos ? t_.size() : end;
        continue;
      }
      if (c == '\n' && open_.empty()) {
        ++p_;
        mode_ = Mode::Key;
        statement_start_ = true;
        continue;
      }
      if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
        ++p_;
        continue;
      }
      bool statement_start = statement_start_;
      statement_start_ = false;
      if (c == '"' || c == '\'') {
        string(c);
        if (mode_ == Mode::Value) mode_ = Mode::After;
        continue;
      }
      switch (mode_) {
        case Mode::Key:
          key(c, statement_start);
          break;
        case Mode::Value:
          value(c);
          break;
        case Mode::After:
          after_value(c);
          break;
      }
    }
  }

 private:
  // What the next character belongs to.
  enum class Mode { Key, Value, After };

  enum class Escape {
    Character,  // an escaped character (or the start of a \u escape)
    LineEnd,    // a line-ending backslash, its blanks and line break read
    Fails,      // the library fails here
  };

  // Every character of a key or a table header outside quotes is asked
  // about: the library records keys without their white space.
  void key(char c, bool statement_start) {
    if (c == '[' && statement_start && open_.empty()) {
      ++p_;
      while (p_ < t_.size() && t_[p_] != ']' && t_[p_] != '\n') {
        if (t_[p_] == '"' || t_[p_] == '\'') {
          string(t_[p_]);
        } else {
          ask();
        }
      }
      mode_ = Mode::After;
    } else if (c == '=') {
      ++p_;
      mode_ = Mode::Value;
    } else if (c == '}' && !open_.empty() && open_.back() == '{') {
      close();  // an empty inline table
    } else {
      ask();
    }
  }

  void value(char c) {
    if (c == '[' || c == '{') {
      ++p_;
      open_.push_back(c);
      mode_ = c == '[' ? Mode::Value : Mode::Key;
    } else if (c == ']' && !open_.empty() && open_.back() == '[') {
      close();  // an empty array, or one with a final comma
    } else {
      value_run();
      mode_ = Mode::After;
    }
  }

  void after_value(char c) {
    if (c == ',' && !open_.empty()) {
      ++p_;
      mode_ = open_.back() == '[' ? Mode::Value : Mode::Key;
    } else if ((c == ']' || c == '}') && !open_.empty()) {
      close();
    } else {
      ask();
    }
  }

  void close() {
    ++p_;
    open_.pop_back();
    mode_ = Mode::After;
  }

  // A value that is not a string, array or inline table: a number, date,
  // time, boolean, inf or nan (or nothing valid). To tell which, the
  // library looks ahead up to the next value terminator and asks about
  // every character on the way, quotes included. After ten characters
  // with '-' as the fifth and eighth (a date, perhaps), a blank and a
  // digit, it looks on over what may be the time.
  void value_run() {
    size_t counted = 0;  // characters other than '_'
    bool dashes = true;  // '-' where a date has its dashes
    run([&](char32_t cp) {
      if (cp == '_') return;
      if (counted == 4 || counted == 7) dashes = dashes && cp == '-';
      ++counted;
    });
    bool time_follows = counted == 10 && dashes && t_.compare(p_, 1, " ") == 0 &&
                        p_ + 1 < t_.size() && t_[p_ + 1] >= '0' && t_[p_ + 1] <= '9';
    if (time_follows) {
      p_ += 2;  // then the character after the digit is taken unasked
      run([](char32_t) {});
    }
  }

  // Reads characters up to a value terminator, the first whatever it is,
  // handing each to `seen`.
  template <class Seen>
  void run(Seen seen) {
    bool first = true;
    while (p_ < t_.size()) {
      size_t at = p_;
      char32_t cp = next_code_point(t_, &p_);
      if (!first && value_terminator(cp)) {
        p_ = at;
        return;
      }
      first = false;
      if (unanswered(cp)) found_(at);
      seen(cp);
    }
  }

  // A string of either kind, from its opening quote.
  void string(char quote) {
    if (t_.compare(p_, 3, std::string(3, quote)) == 0) {
      p_ += 3;
      multi_line(quote);
      return;
    }
    // A single-line string asks nothing. It ends at its quote or, unclosed,
    // at the line break.
    ++p_;
    while (p_ < t_.size() && t_[p_] != quote && t_[p_] != '\n') {
      if (quote == '"' && t_[p_] == '\\') ++p_;
      if (p_ < t_.size()) next_code_point(t_, &p_);
    }
    if (p_ < t_.size() && t_[p_] == quote) ++p_;
  }

  // The content of a multi-line string after its opening quotes. A run of
  // three to five quotes closes it, the quotes beyond three being content.
  void multi_line(char quote) {
    bool skipping = false;  // after a line-ending backslash: white space is dropped
    while (p_ < t_.size()) {
      char c = t_[p_];
      if (c == quote) {
        size_t run = 0;
        while (p_ + run < t_.size() && t_[p_ + run] == quote && run < 5) ++run;
        p_ += run;
        if (run >= 3) return;
        skipping = false;
      } else if (quote == '"' && c == '\\') {
        ++p_;
        Escape e = escape();
        if (e == Escape::Fails) {
          p_ = t_.size();
          return;
        }
        skipping = e == Escape::LineEnd;
      } else if (c >= '\n' && c <= '\r') {
        ++p_;  // a line break keeps the white space dropped
      } else if (skipping) {
        size_t at = p_;
        char32_t cp = next_code_point(t_, &p_);
        if (!horizontal_white_space(cp)) {
          if (unanswered(cp)) found_(at);
          skipping = false;
        }
      } else {
        next_code_point(t_, &p_);
      }
    }
  }

  // What follows a backslash in a multi-line basic string. The library
  // asks whether the next character is white space; if so, the backslash
  // ends the line: blanks, then a line break.
  Escape escape() {
    if (p_ >= t_.size()) return Escape::Fails;
    size_t at = p_;
    char32_t cp = next_code_point(t_, &p_);
    if (unanswered(cp)) {
      found_(at);
      return Escape::Fails;  // then taken for an escape, which it is not
    }
    if (!white_space(cp)) return Escape::Character;
    p_ = at;
    while (p_ < t_.size() && (t_[p_] == ' ' || t_[p_] == '\t')) ++p_;
    if (p_ < t_.size() && t_[p_] != '\n' && t_[p_] != '\r') {
      ask();  // the blanks end at a character that is asked about
      return Escape::Fails;
    }
    if (t_.compare(p_, 1, "\n") == 0) {
      p_ += 1;
    } else if (t_.compare(p_, 2, "\r\n") == 0) {
      p_ += 2;
    } else {
      return Escape::Fails;
    }
    return Escape::LineEnd;
  }

  // Reads the character at the read position, which the library asks about.
  void ask() {
    size_t at = p_;
    if (unanswered(next_code_point(t_, &p_))) found_(at);
  }

  std::string_view t_;
  size_t p_ = 0;
  std::function<void(size_t)> found_;
  Mode mode_ = Mode::Key;
  bool statement_start_ = true;  // only blanks since the last line break outside brackets
  std::vector<char> open_;       // the arrays ('[') and inline tables ('{') open
};

}  // namespace

std::vector<size_t> unanswered_white_space_tests(std::string_view text) {
  std::vector<size_t> found;
  WhiteSpaceTests(text, [&](size_t at) { found.push_back(at); }).run();
  return found;
}

namespace {

// Four-byte code points that occur in `text` neither as characters nor as
// \u or \U escapes (looked for everywhere, to be safe), `count` of them, or
// fewer when the text holds nearly all.
std::vector<char32_t> absent_code_points(std::string_view text, size_t count) {
  constexpr char32_t kFirst = 0x10000, kEnd = 0x110000;
  std::vector<bool> present(kEnd - kFirst);
  for (size_t p = 0; p < text.size();) {
    char32_t cp = next_code_point(text, &p);
    if (cp >= kFirst && cp < kEnd) present[cp - kFirst] = true;
  }
  for (size_t p = text.find('\\'); p != std::string_view::npos; p = text.find('\\', p + 1)) {
    size_t digits = p + 1 < text.size() ? (text[p + 1] == 'u' ? 4 : text[p + 1] == 'U' ? 8 : 0) : 0;
    if (digits == 0 || p + 2 + digits > text.size()) continue;
    uint32_t value = 0;
    bool hex = true;
    for (char c : text.substr(p + 2, digits)) {
      int d = c >= '0' && c <= '9'   ? c - '0'
              : c >= 'a' && c <= 'f' ? c - 'a' + 10
              : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                     : -1;
      hex = hex && d >= 0;
      value = value << 4 | static_cast<uint32_t>(d & 0xF);
    }
    if (hex && value >= kFirst && value < kEnd) present[value - kFirst] = true;
  }
  std::vector<char32_t> absent;
  // From the top, where the private-use planes lie.
  for (char32_t cp = kEnd; cp-- > kFirst && absent.size() < count;) {
    if (!present[cp - kFirst]) absent.push_back(cp);
  }
  return absent;
}

void replace_all(std::string* text, std::string_view from, std::string_view to) {
  for (size_t p = text->find(from); p != std::string::npos; p = text->find(from, p + to.size()))
    text->replace(p, from.size(), to);
}

// A character as the library's messages show it escaped: a backslash, 'u'
// and four upper-case hex digits, or 'U' and eight above U+FFFF.
std::string escaped(char32_t cp) {
  return cp > 0xFFFF ? fmt::format("\\U{:08X}", static_cast<uint32_t>(cp))
                     : fmt::format("\\u{:04X}", static_cast<uint32_t>(cp));
}

// The original characters put back for their stand-ins.
struct StandIns {
  // Stand-in and original, as UTF-8 and as the library's escapes.
  std::vector<std::pair<std::string, std::string>> originals;

  void add(char32_t stand_in, char32_t original) {
    std::string a, b;
    append_utf8(stand_in, &a);
    append_utf8(original, &b);
    originals.emplace_back(std::move(a), std::move(b));
    originals.emplace_back(escaped(stand_in), escaped(original));
  }

  void restore(std::string* text) const {
    for (const auto& [stand_in, original] : originals) replace_all(text, stand_in, original);
  }

  // In every string value of `root`. Keys need none: a key that holds a
  // stand-in is a syntax error.
  void restore(toml::table& root) const {
    std::vector<toml::node*> stack = {&root};
    while (!stack.empty()) {
      toml::node* node = stack.back();
      stack.pop_back();
      if (toml::table* table = node->as_table()) {
        for (auto&& [key, value] : *table) stack.push_back(&value);
      } else if (toml::array* array = node->as_array()) {
        for (toml::node& element : *array) stack.push_back(&element);
      } else if (toml::value<std::string>* string = node->as_string()) {
        restore(&string->get());
      }
    }
  }
};

// The library's reader on `text`, as it is.
Result<toml::table, TomlSyntaxError> parse(std::string_view text) {
  try {
    return toml::parse(text);
  } catch (const toml::parse_error& e) {
    return failure(TomlSyntaxError{std::string(e.description()), e.source()});
  }
}

}  // namespace

Result<toml::table, TomlSyntaxError> read_toml(std::string_view text) {
  // The characters to stand in for, and where the first one is.
  std::map<char32_t, std::string> stand_in_for;
  size_t first = text.size();
  WhiteSpaceTests(text, [&](size_t at) {
    size_t end = at;
    stand_in_for.emplace(next_code_point(text, &end), std::string());
    first = std::min(first, at);
  }).run();
  if (stand_in_for.empty()) return parse(text);

  std::vector<char32_t> absent = absent_code_points(text, stand_in_for.size());
  if (absent.size() < stand_in_for.size()) {
    // Only a text that holds nearly every four-byte character gets here.
    TextPosition at = text_position(text, first, ColumnUnit::Character);
    toml::source_position begin{static_cast<toml::source_index>(at.line),
                                static_cast<toml::source_index>(at.column)};
    return failure(TomlSyntaxError{"unsupported character", {begin, begin, {}}});
  }
  StandIns stand_ins;
  for (auto& [original, stand_in] : stand_in_for) {
    append_utf8(absent.back(), &stand_in);
    stand_ins.add(absent.back(), original);
    absent.pop_back();
  }

  std::string copy;
  copy.reserve(text.size() + text.size() / 2);
  size_t done = 0;
  WhiteSpaceTests(text, [&](size_t at) {
    size_t end = at;
    char32_t original = next_code_point(text, &end);
    copy.append(text.substr(done, at - done)).append(stand_in_for[original]);
    done = end;
  }).run();
  copy.append(text.substr(done));

  Result<toml::table, TomlSyntaxError> read = parse(copy);
  if (!read.ok()) {
    TomlSyntaxError error = read.error();
    stand_ins.restore(&error.description);
    return failure(std::move(error));
  }
  stand_ins.restore(read.value());
  return read;
}

}  // namespace gyx
