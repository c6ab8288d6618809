// UTF-8 checks and the display text of byte strings (paths, file contents).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace gyx {

// Length of the longest prefix of `bytes` that is well-formed UTF-8: no
// overlong forms, no surrogates, nothing above U+10FFFF, no truncated
// sequence. Equals bytes.size() exactly when the whole text is valid.
size_t utf8_valid_prefix(std::string_view bytes);

inline bool is_valid_utf8(std::string_view bytes) {
  return utf8_valid_prefix(bytes) == bytes.size();
}

// `bytes` as showable text: every maximal ill-formed subsequence is replaced
// by one U+FFFD replacement character; valid text comes back unchanged.
std::string display_text(std::string_view bytes);

}  // namespace gyx
