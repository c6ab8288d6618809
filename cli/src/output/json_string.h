// Text helpers shared by the report writer and reader.
#pragma once

#include <string>
#include <string_view>

namespace gyx {

// Appends `s` to `out` as a JSON string literal: quotes, the escapes for '"',
// '\' and control characters (\b \f \n \r \t, else \u00xx), every other
// character as its UTF-8 bytes. Each maximal byte sequence that is not valid
// UTF-8 is written as U+FFFD, so the literal is always valid JSON.
void append_json_string(std::string& out, std::string_view s);

// `s` with each maximal invalid UTF-8 sequence replaced by U+FFFD.
std::string utf8_lossy(std::string_view s);

}  // namespace gyx
