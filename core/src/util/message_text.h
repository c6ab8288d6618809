// Text from files and reports made safe to echo in a message on a terminal.
#pragma once

#include <string>
#include <string_view>

namespace gyx {

// `bytes` as they may be shown in a message: ill-formed UTF-8 is replaced as
// display_text does, and every control character except the tab (U+0000 to
// U+001F, U+007F, and U+0080 to U+009F) and every bidirectional control
// (U+202A to U+202E, U+2066 to U+2069) is written as "\x" and two
// lower-case hex digits per byte of its UTF-8 form (ESC as \x1b, U+009B as
// \xc2\x9b, U+202E as \xe2\x80\xae). A hostile file name, path or line
// then cannot move the cursor, recolour the terminal, set its title, forge
// further lines or display reversed. Everything else, non-ASCII text and
// backslashes included, comes back unchanged.
std::string message_text(std::string_view bytes);

// The texts, each as `message_text` shows it between two `quote`s, with
// `separator` between them. A separator goes in only once the result is
// non-empty, so with no quotes a leading empty text adds nothing, not even
// the separator after it ("" then "a" join as "a").
template <typename Texts>
std::string join_message_texts(const Texts& texts, std::string_view separator,
                               std::string_view quote = {}) {
  std::string out;
  for (std::string_view text : texts) {
    if (!out.empty()) out += separator;
    out += quote;
    out += message_text(text);
    out += quote;
  }
  return out;
}

}  // namespace gyx
