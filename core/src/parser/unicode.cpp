#include "parser/unicode.h"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>


namespace gyx::py {

bool is_xid_start(char32_t cp) { return u_hasBinaryProperty(static_cast<UChar32>(cp), UCHAR_XID_START); }

bool is_xid_continue(char32_t cp) {
  return u_hasBinaryProperty(static_cast<UChar32>(cp), UCHAR_XID_CONTINUE);
}

std::string nfkc(std::string_view utf8) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* norm = icu::Normalizer2::getNFKCInstance(status);
  if (U_FAILURE(status)) return std::string(utf8);
  icu::UnicodeString src =
      icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())));
  icu::UnicodeString dst = norm->normalize(src, status);
  if (U_FAILURE(status)) return std::string(utf8);
  std::string out;
  dst.toUTF8String(out);
  return out;
}

int32_t code_point_from_name(std::string_view name) {
  if (name.empty() || name.size() > 200) return -1;
  std::string buf(name);
  for (char& c : buf) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  for (UCharNameChoice choice : {U_UNICODE_CHAR_NAME, U_CHAR_NAME_ALIAS}) {
    UErrorCode status = U_ZERO_ERROR;
    UChar32 cp = u_charFromName(choice, buf.c_str(), &status);
    if (U_SUCCESS(status) && cp >= 0) return cp;
  }
  return -1;
}

}  // namespace gyx::py
