// JSON string literals as the report writes them.
#pragma once

#include <string>
#include <string_view>

namespace gyx {

// Appends `text` to `*out` as a JSON string literal, quotes included: '"'
// and '\' escaped with a backslash; the control characters U+0000..U+001F
// as \b \t \n \f \r or else \u and four lower-case hex digits; every other
// character as its UTF-8 bytes; each maximal ill-formed UTF-8 subsequence
// (util/utf8.h) as U+FFFD. The result is always valid UTF-8 and reads back
// as `text` when `text` is valid UTF-8.
void append_json_string(std::string_view text, std::string* out);

// `text` as `append_json_string` writes it.
std::string json_string(std::string_view text);

}  // namespace gyx
