// The verbose text form of a configuration, as the driver shows it.
#pragma once

#include <string>
#include <string_view>

#include "config/config.h"

namespace gyx {

// The multi-line dump of `config`: each record as its type name and "{",
// one "name: value," line per field in declaration order indented four
// blanks per level, lists as "[...]" with one element per line, optional
// values as "None" or "Some(...)", texts quoted and escaped by
// `quote_text`. Ends with "}" and no final newline. The built-in
// configuration dumps as 25 lines.
std::string dump_config(const Config& config);

// `text` in double quotes, with '"', '\\', tab, carriage return, line feed
// and NUL escaped as \" \\ \t \r \n \0, every other non-printable character
// and every combining mark (Grapheme_Extend) as \u{hex} (lower-case, no
// leading zeros), and everything else unchanged. An ill-formed UTF-8 byte
// is shown as \u{fffd}.
std::string quote_text(std::string_view text);

}  // namespace gyx
