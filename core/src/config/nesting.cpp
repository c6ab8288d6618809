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

}  // namespace

std::optional<size_t> find_excess_nesting(std::string_view text, size_t limit) {
  // Depth counts containers below the root table: a value of a k-component
  // key in a container at depth d sits at depth d + k; an array's elements
  // one deeper than the array.
  enum class Mode { Key, Value, After };
  struct Frame {
    bool inline_table;
    size_t saved_depth;
  };
  std::vector<Frame> stack;
  size_t depth = 0;          // container that receives the current key
  size_t components = 0;     // components of the key read so far
  size_t value_depth = 0;    // depth of the next value
  Mode mode = Mode::Key;
  bool statement_start = true;

  size_t i = 0;
  while (i < text.size()) {
    char c = text[i];
    if (c == '#') {
      i = skip_comment(text, i);
      continue;
    }
    if (c == '\n') {
      if (stack.empty()) {
        mode = Mode::Key;
        components = 0;
        statement_start = true;
      }
      ++i;
      continue;
    }
    if (c == ' ' || c == '\t' || c == '\r') {
      ++i;
      continue;
    }
    if (statement_start && stack.empty() && c == '[') {
      // A table header: [a.b] or [[a.b]]. Any component may name an array
      // of tables, whose last entry the header then steps into, so each one
      // counts as two levels.
      bool array = i + 1 < text.size() && text[i + 1] == '[';
      size_t header = 2;
      i += array ? 2 : 1;
      while (i < text.size() && text[i] != ']' && text[i] != '\n') {
        if (text[i] == '"' || text[i] == '\'') {
          i = skip_string(text, i);
          continue;
        }
        if (text[i] == '.' && (header += 2) > limit) return i;
        ++i;
      }
      if (header > limit) return i;
      depth = header;
      statement_start = false;
      mode = Mode::After;
      continue;
    }
    statement_start = false;
    if (c == '"' || c == '\'') {
      if (mode == Mode::Key && components == 0) components = 1;
      i = skip_string(text, i);
      continue;
    }
    switch (mode) {
      case Mode::Key:
        if (c == '}' && components == 0 && !stack.empty()) {
          // An empty inline table.
          depth = stack.back().saved_depth;
          stack.pop_back();
          mode = Mode::After;
          break;
        }
        if (components == 0) components = 1;
        if (c == '.') {
          ++components;
        } else if (c == '=') {
          value_depth = depth + components;
          mode = Mode::Value;
        }
        if (depth + components > limit) return i;
        break;
      case Mode::Value:
        if (c == '{' || c == '[') {
          stack.push_back({c == '{', depth});
          depth = value_depth;
          if (depth > limit) return i;
          if (c == '{') {
            mode = Mode::Key;
            components = 0;
          } else {
            value_depth = depth + 1;
            if (value_depth > limit) return i;
          }
          break;
        }
        [[fallthrough]];
      case Mode::After:
        if (c == ',' && !stack.empty()) {
          if (stack.back().inline_table) {
            mode = Mode::Key;
            components = 0;
          } else {
            mode = Mode::Value;
            value_depth = depth + 1;
          }
        } else if ((c == '}' || c == ']') && !stack.empty()) {
          depth = stack.back().saved_depth;
          stack.pop_back();
          mode = Mode::After;
        }
        break;
    }
    ++i;
  }
  return std::nullopt;
}

}  // namespace gyx
