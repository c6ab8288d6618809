// One import found in a Python file, before any resolution.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace gyx {

enum class ImportKind {
  Import,  // an import statement
  From,    // a from-import statement
  String,  // a module name written as a string literal
};

// One imported name with its optional alias, as written in the source:
// views into the ImportedNames that holds them, valid while it is unchanged.
struct ImportedName {
  std::string_view name;                   // dotted module, a name, "*" or the literal's text
  std::optional<std::string_view> asname;  // never set for string imports

  bool operator==(const ImportedName&) const = default;
};

// The names of one import, packed: their texts one after another in one
// string, and where each name and alias ends. A string per name would take
// 32 bytes or more each; an import of millions of names takes here 8 bytes
// a name beyond its text. Not thread-safe.
class ImportedNames {
 public:
  ImportedNames() = default;
  ImportedNames(std::initializer_list<ImportedName> names) {
    for (const ImportedName& n : names) push_back(n);
  }

  size_t size() const { return ends_.size(); }
  bool empty() const { return ends_.empty(); }
  ImportedName operator[](size_t i) const {
    const size_t from = i == 0 ? 0 : ends_[i - 1].asname;
    const Ends& e = ends_[i];
    const std::string_view text(text_);
    ImportedName out{text.substr(from, e.name - from), std::nullopt};
    if (e.asname != e.name) out.asname = text.substr(e.name, e.asname - e.name);
    return out;
  }

  // Appends `n`. Throws std::length_error when the texts of the list would
  // pass 4 GiB, which names from a file that gyx reads never do.
  void push_back(const ImportedName& n) {
    const size_t size = text_.size() + n.name.size() + (n.asname ? n.asname->size() : 0);
    if (size > UINT32_MAX) throw std::length_error("import names");
    text_.append(n.name);
    const uint32_t name_end = static_cast<uint32_t>(text_.size());
    // An alias is never empty: an end past the name's tells that it has one.
    if (n.asname) text_.append(*n.asname);
    ends_.push_back(Ends{name_end, static_cast<uint32_t>(text_.size())});
  }
  // Empties the list, keeping its memory.
  void clear() {
    text_.clear();
    ends_.clear();
  }
  // Bytes of memory that the list holds.
  size_t capacity_bytes() const { return text_.capacity() + ends_.capacity() * sizeof(Ends); }

  // Iterates the names in order, each made as it is reached.
  class iterator {
   public:
    using iterator_concept = std::forward_iterator_tag;
    using iterator_category = std::forward_iterator_tag;
    using value_type = ImportedName;
    using difference_type = std::ptrdiff_t;
    using reference = ImportedName;
    using pointer = void;
    iterator() = default;
    iterator(const ImportedNames* list, size_t i) : list_(list), i_(i) {}
    ImportedName operator*() const { return (*list_)[i_]; }
    iterator& operator++() {
      ++i_;
      return *this;
    }
    iterator operator++(int) {
      iterator was = *this;
      ++i_;
      return was;
    }
    bool operator==(const iterator& o) const { return i_ == o.i_; }

   private:
    const ImportedNames* list_ = nullptr;
    size_t i_ = 0;
  };
  iterator begin() const { return iterator(this, 0); }
  iterator end() const { return iterator(this, size()); }

  bool operator==(const ImportedNames&) const = default;

 private:
  // Offsets into text_ past a name and past its alias (the same offset when
  // it has none); the name starts where the entry before ends.
  struct Ends {
    uint32_t name, asname;
    bool operator==(const Ends&) const = default;
  };
  std::string text_;
  std::vector<Ends> ends_;
};

struct RawImport {
  // For a from-import, the module text after the leading dots (absent for
  // "from . import x"); absent for import statements and string imports.
  std::optional<std::string> module;
  ImportedNames names;
  uint32_t level = 0;  // leading dots of a from-import, else 0
  uint32_t line = 0;   // 1-based line where the statement or literal begins
  ImportKind kind = ImportKind::Import;

  bool operator==(const RawImport&) const = default;
};

// One file's imports in memory reused from file to file: the list is the
// first `size` items; the items past them are left from earlier files, and
// their texts and name lists are overwritten in place by later imports, so
// a reader of many files allocates mostly while its lists grow: a module
// text given up (an import with none) is allocated again by a later import
// that needs one.
struct ImportList {
  std::vector<RawImport> items;
  size_t size = 0;
  // Bytes that the items' texts and name lists took beyond the memory they
  // held, since the list was made (each allocation counted, so an upper
  // bound of what they hold): a reader that keeps the list from file to file
  // frees it once this passes a bound, as the names of one huge import would
  // otherwise stay with it for good.
  size_t grown = 0;

  std::span<const RawImport> view() const { return {items.data(), size}; }
};

}  // namespace gyx
