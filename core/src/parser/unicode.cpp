#include "parser/unicode.h"

#include <string>

#include <tsl/robin_map.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

namespace gyx::py {

bool is_xid_start(char32_t cp) {
  return u_hasBinaryProperty(static_cast<UChar32>(cp), UCHAR_XID_START);
}

bool is_xid_continue(char32_t cp) {
  return u_hasBinaryProperty(static_cast<UChar32>(cp), UCHAR_XID_CONTINUE);
}

std::string nfkc(std::string_view utf8) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* norm = icu::Normalizer2::getNFKCInstance(status);
  if (U_FAILURE(status)) return std::string(utf8);
  icu::UnicodeString src = icu::UnicodeString::fromUTF8(
      icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())));
  icu::UnicodeString dst = norm->normalize(src, status);
  if (U_FAILURE(status)) return std::string(utf8);
  std::string out;
  dst.toUTF8String(out);
  return out;
}

namespace {

// Names already looked up on this thread. ICU's lookup costs thousands of
// instructions, and files that use \N{...} at all tend to repeat the same
// few names many times. Bounded: emptied when it fills up.
constexpr size_t kMaxCachedNames = 4096;

int32_t look_up_name(const std::string& upper) {
  for (UCharNameChoice choice : {U_UNICODE_CHAR_NAME, U_CHAR_NAME_ALIAS}) {
    UErrorCode status = U_ZERO_ERROR;
    UChar32 cp = u_charFromName(choice, upper.c_str(), &status);
    if (U_SUCCESS(status) && cp >= 0) return cp;
  }
  return -1;
}

}  // namespace

int32_t code_point_from_name(std::string_view name) {
  if (name.empty() || name.size() > 200) return -1;
  thread_local tsl::robin_map<std::string, int32_t> cache;
  thread_local std::string upper;
  upper.assign(name);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  if (auto it = cache.find(upper); it != cache.end()) return it->second;
  int32_t cp = look_up_name(upper);
  if (cache.size() >= kMaxCachedNames) cache.clear();
  cache.emplace(upper, cp);
  return cp;
}

}  // namespace gyx::py
