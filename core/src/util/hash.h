// Fast non-cryptographic hashing with a fixed key (repeatable from run to
// run), and hash functors for text-keyed robin-map containers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#define XXH_INLINE_ALL
#include <xxhash.h>

namespace gyx {

inline uint64_t hash_text(std::string_view s) {
  return XXH3_64bits(s.data(), s.size());
}

// Heterogeneous text hash: look up std::string keys by std::string_view.
struct TextHash {
  using is_transparent = void;
  size_t operator()(std::string_view s) const { return static_cast<size_t>(hash_text(s)); }
};
struct TextEqual {
  using is_transparent = void;
  bool operator()(std::string_view a, std::string_view b) const { return a == b; }
};

// A map key that carries its text's hash, so that a map never hashes a held
// text again (when it grows, say) and hashes can be computed ahead, in
// parallel. `Equal` decides which texts are the same; equal texts must have
// equal hashes.
struct HashedText {
  std::string_view text;
  uint64_t hash;
};
struct HashedTextHash {
  size_t operator()(const HashedText& k) const { return static_cast<size_t>(k.hash); }
};
template <typename Equal>
struct HashedTextEqual {
  bool operator()(const HashedText& a, const HashedText& b) const {
    return a.hash == b.hash && Equal{}(a.text, b.text);
  }
};

}  // namespace gyx
