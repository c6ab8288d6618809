#include "config/nesting.h"

#include <vector>

namespace gyx {

namespace {

// Returns the offset just past the string that opens at `pos` (a '"' or
// '\''), or text.size() when it never closes. Handles the multi-line forms,
// whose closing delimiter may be followed by up to two more quotes that
// belong to the content.
size_t skip_string(std::string_view text, size_t pos) {
  char quote = text[pos];
  bool escapes = quote == '"';
  std::string_view triple = quote == '"' ? std::string_view("\"\"\"") : std::string_view("'''");
  bool multi = text.substr(pos, 3) == triple;
  size_t i = pos + (multi ? 3 : 1);
  while (i < text.size()) {
    char c = text[i];
    if (escapes && c == '\\') {
      i += 2;
      continue;
    }
    if (c == quote) {
      if (!multi) return i + 1;
      if (text.substr(i, 3) == triple) {
        i += 3;
        for (int extra = 0; extra < 2 && i < text.size() && text[i] == quote; ++extra) ++i;
        return i;
      }
    } else if (c == '\n' && !multi) {
      return i;  // unterminated; the reader rejects it
    }
    ++i;
  }
  return text.size();
}

size_t skip_comment(std::string_view text, size_t pos) {
  size_t end = text.find('\n', pos);
  return end == std::string_view::npos ? text.size() : end;
}

// The scan behind `find_excess_nesting`, one character at a time. Depth
// counts containers below the root table: a value of a k-component key in a
// container at depth d sits at depth d + k; an array's elements one deeper
// than the array. Each step that can deepen the nesting returns false when
// the depth exceeds the limit at `pos_`.
class NestingScan {
 public:
  NestingScan(std::string_view text, size_t limit) : text_(text), limit_(limit) {}

  std::optional<size_t> run() {
    while (pos_ < text_.size()) {
      char c = text_[pos_];
      if (c == '#') {
        pos_ = skip_comment(text_, pos_);
      } else if (c == '\n') {
        end_line();
        ++pos_;
      } else if (c == ' ' || c == '\t' || c == '\r') {
        ++pos_;
      } else if (statement_start_ && stack_.empty() && c == '[') {
        if (!table_header()) return pos_;
      } else {
        statement_start_ = false;
        if (c == '"' || c == '\'') {
          quoted();
        } else {
          if (!character(c)) return pos_;
          ++pos_;
        }
      }
    }
    return std::nullopt;
  }

 private:
  // What the next significant character belongs to.
  enum class Mode { Key, Value, After };

  // An open array or inline table, and the depth to return to when it closes.
  struct Frame {
    bool inline_table;
    size_t saved_depth;
  };

  // A newline outside any array or inline table ends the statement.
  void end_line() {
    if (!stack_.empty()) return;
    start_key();
    statement_start_ = true;
  }

  // A table header: [a.b] or [[a.b]]. Any component may name an array of
  // tables, whose last entry the header then steps into, so each one counts
  // as two levels.
  bool table_header() {
    bool array = pos_ + 1 < text_.size() && text_[pos_ + 1] == '[';
    size_t header = 2;
    pos_ += array ? 2 : 1;
    while (pos_ < text_.size() && text_[pos_] != ']' && text_[pos_] != '\n') {
      if (text_[pos_] == '"' || text_[pos_] == '\'') {
        pos_ = skip_string(text_, pos_);
        continue;
      }
      if (text_[pos_] == '.' && (header += 2) > limit_) return false;
      ++pos_;
    }
    if (header > limit_) return false;
    depth_ = header;
    statement_start_ = false;
    mode_ = Mode::After;
    return true;
  }

  // A quoted key component or a string value.
  void quoted() {
    if (mode_ == Mode::Key && components_ == 0) components_ = 1;
    pos_ = skip_string(text_, pos_);
  }

  bool character(char c) {
    switch (mode_) {
      case Mode::Key:
        return key_character(c);
      case Mode::Value:
        if (c == '{' || c == '[') return open_container(c);
        after_value(c);
        return true;
      case Mode::After:
        after_value(c);
        return true;
    }
    return true;
  }

  bool key_character(char c) {
    if (c == '}' && components_ == 0 && !stack_.empty()) {
      close_container();  // an empty inline table
      return true;
    }
    if (components_ == 0) components_ = 1;
    if (c == '.') {
      ++components_;
    } else if (c == '=') {
      value_depth_ = depth_ + components_;
      mode_ = Mode::Value;
    }
    return depth_ + components_ <= limit_;
  }

  bool open_container(char c) {
    stack_.push_back({c == '{', depth_});
    depth_ = value_depth_;
    if (depth_ > limit_) return false;
    if (c == '{') {
      start_key();
      return true;
    }
    value_depth_ = depth_ + 1;
    return value_depth_ <= limit_;
  }

  // A separator or a closing bracket after a value; anything else there is
  // left for the reader to refuse.
  void after_value(char c) {
    if (c == ',' && !stack_.empty()) {
      if (stack_.back().inline_table) {
        start_key();
      } else {
        mode_ = Mode::Value;
        value_depth_ = depth_ + 1;
      }
    } else if ((c == '}' || c == ']') && !stack_.empty()) {
      close_container();
    }
  }

  void close_container() {
    depth_ = stack_.back().saved_depth;
    stack_.pop_back();
    mode_ = Mode::After;
  }

  void start_key() {
    mode_ = Mode::Key;
    components_ = 0;
  }

  std::string_view text_;
  size_t limit_;
  size_t pos_ = 0;
  std::vector<Frame> stack_;
  size_t depth_ = 0;        // container that receives the current key
  size_t components_ = 0;   // components of the key read so far
  size_t value_depth_ = 0;  // depth of the next value
  Mode mode_ = Mode::Key;
  bool statement_start_ = true;
};

}  // namespace

std::optional<size_t> find_excess_nesting(std::string_view text, size_t limit) {
  return NestingScan(text, limit).run();
}

}  // namespace gyx
