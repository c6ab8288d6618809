#include "util/path.h"

#include "util/hash.h"

namespace gyx::path {

bool ComponentCursor::next(Component* out) {
  if (first_) {
    first_ = false;
    if (!p_.empty() && p_[0] == '/') {
      pos_ = 1;
      *out = {Kind::Root, p_.substr(0, 1)};
      return true;
    }
    // A "." is kept only as the very first component of a relative path.
    if (p_.size() >= 1 && p_[0] == '.' && (p_.size() == 1 || p_[1] == '/')) {
      pos_ = 1;
      *out = {Kind::Current, p_.substr(0, 1)};
      return true;
    }
  }
  for (;;) {
    while (pos_ < p_.size() && p_[pos_] == '/') ++pos_;
    if (pos_ >= p_.size()) return false;
    size_t end = p_.find('/', pos_);
    if (end == std::string_view::npos) end = p_.size();
    std::string_view text = p_.substr(pos_, end - pos_);
    pos_ = end;
    if (text == ".") continue;
    *out = {text == ".." ? Kind::Parent : Kind::Normal, text};
    return true;
  }
}

int compare(std::string_view a, std::string_view b) {
  ComponentCursor ca(a), cb(b);
  ComponentCursor::Component x, y;
  for (;;) {
    bool has_a = ca.next(&x);
    bool has_b = cb.next(&y);
    if (!has_a || !has_b) return static_cast<int>(has_a) - static_cast<int>(has_b);
    if (x.kind != y.kind) return x.kind < y.kind ? -1 : 1;
    if (x.kind == ComponentCursor::Kind::Normal) {
      int c = x.text.compare(y.text);
      if (c != 0) return c < 0 ? -1 : 1;
    }
  }
}

bool equal(std::string_view a, std::string_view b) {
  if (a == b) return true;
  return compare(a, b) == 0;
}

uint64_t hash(std::string_view p) {
  XXH3_state_t state;
  XXH3_64bits_reset(&state);
  ComponentCursor cursor(p);
  ComponentCursor::Component c;
  while (cursor.next(&c)) {
    // The kind byte keeps "a" + "b" apart from "ab" and marks special parts.
    auto kind = static_cast<uint8_t>(c.kind);
    XXH3_64bits_update(&state, &kind, 1);
    if (c.kind == ComponentCursor::Kind::Normal) {
      XXH3_64bits_update(&state, c.text.data(), c.text.size());
      uint8_t sep = 0;
      XXH3_64bits_update(&state, &sep, 1);
    }
  }
  return XXH3_64bits_digest(&state);
}

}  // namespace gyx::path
