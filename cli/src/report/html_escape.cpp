/*
 * Implements the escapes declared in html_escape.h. html_escape reserves space and delegates to
 * append_html_escaped. link_to_file and append_script_string walk the input byte by byte and write
 * fmt-formatted hex escapes for the bytes they replace.
 */
#include "report/html_escape.h"

#include <fmt/format.h>

namespace gyx::report {

std::string html_escape(std::string_view text) {
  std::string out;
  // Reserving the input size covers text with no escapes; each escape only grows the string past
  // it.
  out.reserve(text.size());
  append_html_escaped(out, text);
  return out;
}

void append_html_escaped(std::string& out, std::string_view text) {
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
}

std::string link_to_file(std::string_view name) {
  std::string out;
  out.reserve(name.size());
  for (char c : name) {
    // Comparing as unsigned char lets bytes of 0x80 and above, such as UTF-8 sequences, pass
    // unchanged rather than reading as negative and matching the <= 0x20 test.
    unsigned char byte = static_cast<unsigned char>(c);
    if (byte <= 0x20 || byte == 0x7f || c == '%' || c == '#' || c == '?' || c == '\\' || c == ':') {
      fmt::format_to(std::back_inserter(out), "%{:02X}", byte);
    } else {
      out += c;
    }
  }
  return out;
}

void append_script_string(std::string& out, std::string_view text) {
  for (char c : text) {
    unsigned char byte = static_cast<unsigned char>(c);
    if (c == '\\') {
      out += "\\\\";
    } else if (c == '"') {
      out += "\\\"";
    } else if (c == '<') {
      out += "\\u003c";
    } else if (byte < 0x20 || byte == 0x7f) {
      fmt::format_to(std::back_inserter(out), "\\u{:04x}", byte);
    } else {
      out += c;
    }
  }
}

}  // namespace gyx::report
