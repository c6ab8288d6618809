// Escaping of untrusted text (paths, package names, source lines, the output
// file name) for the two places it lands in a page: HTML text and attribute
// values, and string literals of the inline scripts.
#pragma once

#include <string>
#include <string_view>

namespace gyx::report {

// `text` with '&' as "&amp;", '<' as "&lt;", '>' as "&gt;" and '"' as
// "&quot;"; nothing else changes (the single quote stays, so attribute values
// must be written in double quotes). Safe in element text and in
// double-quoted attribute values.
std::string html_escape(std::string_view text);

// Appends `html_escape(text)` to `out` without a temporary.
void append_html_escaped(std::string& out, std::string_view text);

// `name`, a file name beside the page, as a relative link to that file:
// '%', '#', '?', '\\', ':', blanks and control characters percent-encoded
// (%XX, upper-case hex), since a browser would read them as an escape, a
// fragment, a query, a separator, a scheme or drop them. Every other byte
// stays, so ordinary names are unchanged. Not HTML-escaped.
std::string link_to_file(std::string_view name);

// Appends `text` as the inside of a double-quoted script string literal:
// '\' doubled, '"' preceded by '\', '<' as \u003c (so no "</script>" can end
// the script early) and control characters as \u00XX (so a line break in a
// file name cannot break the literal). Not HTML-escaped: the script escapes
// what it puts into the page.
void append_script_string(std::string& out, std::string_view text);

}  // namespace gyx::report
