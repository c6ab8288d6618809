// Path equality, path order and hashing of project-relative path texts.
//
// A path is read as a sequence of components separated by '/'. Repeated
// separators and a trailing separator add no component; a "." component is
// kept only at the very start of a relative path; a leading "/" is a component
// of its own; ".." is always a component of its own kind. '\' is an ordinary
// character. Named components compare byte by byte; a path whose components
// are a proper prefix of another's sorts first (so "a/b.py" < "a.py"); "/"
// sorts before ".", which sorts before "..", and all three before any named
// component.
//
// None of these functions allocate; they are safe to call from any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace gyx::path {

// Three-way path order: negative, zero or positive as `a` sorts before, equal
// to or after `b`.
int compare(std::string_view a, std::string_view b);

// True when the two texts have equal component sequences ("a//b.py/" equals
// "a/b.py", "./a.py" does not equal "a.py").
bool equal(std::string_view a, std::string_view b);

// True when every component of `p` is named (neither "/", "." nor "..") and
// components are separated by exactly one '/', with none before the first or
// after the last: the form of every discovered file's path.
bool is_plain(std::string_view p);

// `compare` for two plain paths (see `is_plain`), without splitting them into
// components: a byte comparison in which '/' sorts before every other byte.
int compare_plain(std::string_view a, std::string_view b);

// A hash that agrees with `equal`: equal paths hash alike. Fixed key, so it is
// repeatable from run to run.
uint64_t hash(std::string_view p);

// Function objects for ordered and hashed containers of path texts.
struct Less {
  using is_transparent = void;
  bool operator()(std::string_view a, std::string_view b) const { return compare(a, b) < 0; }
};
struct Equal {
  using is_transparent = void;
  bool operator()(std::string_view a, std::string_view b) const { return equal(a, b); }
};
struct Hash {
  using is_transparent = void;
  size_t operator()(std::string_view p) const { return static_cast<size_t>(hash(p)); }
};

// Iterates the components of a path text without allocating.
class ComponentCursor {
 public:
  enum class Kind : uint8_t { Root = 0, Current = 1, Parent = 2, Normal = 3 };
  struct Component {
    Kind kind;
    std::string_view text;
  };

  explicit ComponentCursor(std::string_view p) : p_(p) {}

  // Stores the next component in `*out` and returns true, or returns false at
  // the end of the path.
  bool next(Component* out);

 private:
  std::string_view p_;
  size_t pos_ = 0;
  bool first_ = true;
};

}  // namespace gyx::path
