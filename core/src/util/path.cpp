#include "util/path.h"

#include <bit>
#include <cstdint>
#include <cstring>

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

bool is_plain(std::string_view p) {
  // Component by component, each found by a search for its end, many bytes
  // at a time: only its first two bytes need a look ("." and ".." are not
  // named components).
  if (p.empty()) return false;
  const char* start = p.data();
  const char* const end = start + p.size();
  for (;;) {
    const auto* slash = static_cast<const char*>(std::memchr(start, '/', end - start));
    const size_t len = (slash ? slash : end) - start;
    if (len == 0 || (start[0] == '.' && (len == 1 || (len == 2 && start[1] == '.')))) return false;
    if (!slash) return true;
    start = slash + 1;
  }
}

int compare_plain(std::string_view a, std::string_view b) {
  const size_t n = a.size() < b.size() ? a.size() : b.size();
  // Paths being sorted share long prefixes (their directories): the first
  // difference is looked for eight bytes at a time.
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    uint64_t x, y;
    std::memcpy(&x, a.data() + i, 8);
    std::memcpy(&y, b.data() + i, 8);
    if (x != y) {
      if constexpr (std::endian::native == std::endian::little) {
        i += static_cast<size_t>(std::countr_zero(x ^ y)) / 8;
      } else {
        i += static_cast<size_t>(std::countl_zero(x ^ y)) / 8;
      }
      break;
    }
  }
  for (; i < n; ++i) {
    if (a[i] == b[i]) continue;
    // The text that reaches a separator first has the shorter component,
    // which is a proper prefix of the other's: it sorts first.
    if (a[i] == '/') return -1;
    if (b[i] == '/') return 1;
    return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[i]) ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

int compare(std::string_view a, std::string_view b) {
  if (is_plain(a) && is_plain(b)) return compare_plain(a, b);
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

namespace {

// True when `p` is already in the form its components would be written back
// in: no empty component ("//", a trailing '/'), no "." other than a leading
// one. Such a text is its own canonical spelling, so it can be hashed whole.
bool is_canonical(std::string_view p) {
  const size_t n = p.size();
  for (size_t i = 0; i < n; ++i) {
    if (p[i] != '/') continue;
    if (i + 1 == n) return n == 1;  // trailing separator (a lone "/" is the root)
    if (p[i + 1] == '/') return false;
    if (p[i + 1] == '.' && (i + 2 == n || p[i + 2] == '/')) return false;
  }
  return true;
}

}  // namespace

uint64_t hash(std::string_view p) {
  // Equal paths have one canonical spelling: the components joined by '/',
  // after a leading "/" for an absolute path. Hashing that spelling keeps the
  // common case (an already clean path) a single one-shot hash.
  if (is_canonical(p)) return hash_text(p);
  XXH3_state_t state;
  XXH3_64bits_reset(&state);
  ComponentCursor cursor(p);
  ComponentCursor::Component c;
  bool need_separator = false;
  while (cursor.next(&c)) {
    if (need_separator) XXH3_64bits_update(&state, "/", 1);
    XXH3_64bits_update(&state, c.text.data(), c.text.size());
    need_separator = c.kind != ComponentCursor::Kind::Root;
  }
  return XXH3_64bits_digest(&state);
}

}  // namespace gyx::path
