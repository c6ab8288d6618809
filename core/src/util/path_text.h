// Path texts as users write them (configuration entries, command-line
// values) and the few ways they are tidied before use.
//
// Unlike util/path.h, these functions look at characters, not components:
// they decide which separators, dots and blanks a particular entry tolerates.
// Each caller tolerates a different set on purpose, so the form is spelled
// out at each call instead of being hidden behind one fixed rule.
// All functions are pure and safe to call from any thread.
#pragma once

#include <string>
#include <string_view>

namespace gyx {

// `base` joined with `path`: an absolute `path` replaces `base`, an empty
// `base` leaves `path` as it is, otherwise one '/' goes between them (none
// when `base` already ends with one). Nothing is normalised.
std::string join_path(std::string_view base, std::string_view path);

// The prefix that a source-root entry gives to the paths of its files: the
// entry with every trailing '/' and '\' removed, and empty when that leaves
// nothing or exactly ".". A '\' inside the entry stays as written. The
// result is a view into `entry`.
std::string_view source_root_prefix(std::string_view entry);

// `path`, written relative to source root `root` as paths once were, made
// relative to the project root, for hints that suggest the new form: the
// root with every trailing '/' removed (nothing else, so "src\" and "." stay
// as written), then '/' and `path`.
std::string root_relative_to_project(std::string_view root, std::string_view path);

// What `normalise_path_text` does with '\'.
enum class Backslashes {
  Keep,
  // Every '\' becomes '/' before the other steps, so "a\" loses its
  // trailing separator with the others and ".\a" loses its "./".
  ToSlashFirst,
  // Every '\' becomes '/' after the other steps, so "a\" ends as "a/" and
  // ".\a" as "./a".
  ToSlashLast,
};

// The steps of `normalise_path_text`, each off unless set. They run in the
// order of the fields.
struct PathTextForm {
  bool trim_white_space = false;  // Unicode white space at both ends
  Backslashes backslashes = Backslashes::Keep;
  bool strip_dot_slash = false;         // one leading "./", once
  bool strip_trailing_slashes = false;  // every trailing '/'
  bool dot_is_empty = false;            // a result of exactly "." becomes ""
};

// `text` tidied by the steps that `form` sets, for example
// `normalise_path_text(entry, {.backslashes = Backslashes::ToSlashFirst})`
// for a text compared with '/' as its only separator.
std::string normalise_path_text(std::string_view text, const PathTextForm& form);

}  // namespace gyx
