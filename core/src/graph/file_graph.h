// The file dependency graph and the import lines of its edges.
//
// `FileGraph` maps every file path (a key) to the set of file paths it
// imports, each set ordered in path order (util/path.h). A path is named once
// per graph: path-equal spellings share one entry, the first spelling seen is
// kept. Keys iterate in the order they were added, which carries no meaning;
// every order that reaches output comes from sorting or from the path-ordered
// numbering of `InternedGraph`.
//
// `EdgeMetadata` maps a file edge (importer, imported) to its import line
// numbers in the order they were added. It is only looked up by edge.
//
// Path texts handed out by both types are views into storage that lives as
// long as the object (moves included) and never moves; views of neighbour
// sets (`Neighbours`) are invalidated by any change to the graph.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "graph/path_pool.h"

namespace gyx {

class FileGraph {
 public:
  // A read-only view of one neighbour set: its paths in path order.
  class Neighbours {
   public:
    class iterator {
     public:
      using iterator_category = std::random_access_iterator_tag;
      using value_type = std::string_view;
      using difference_type = std::ptrdiff_t;
      using pointer = void;
      using reference = std::string_view;

      iterator() = default;
      std::string_view operator*() const { return pool_->text(*it_); }
      std::string_view operator[](difference_type n) const { return pool_->text(it_[n]); }
      iterator& operator++() {
        ++it_;
        return *this;
      }
      iterator operator++(int) {
        iterator t = *this;
        ++it_;
        return t;
      }
      iterator& operator--() {
        --it_;
        return *this;
      }
      iterator operator--(int) {
        iterator t = *this;
        --it_;
        return t;
      }
      iterator& operator+=(difference_type n) {
        it_ += n;
        return *this;
      }
      iterator& operator-=(difference_type n) {
        it_ -= n;
        return *this;
      }
      iterator operator+(difference_type n) const { return {pool_, it_ + n}; }
      friend iterator operator+(difference_type n, const iterator& i) { return i + n; }
      iterator operator-(difference_type n) const { return {pool_, it_ - n}; }
      difference_type operator-(const iterator& o) const { return it_ - o.it_; }
      bool operator==(const iterator& o) const { return it_ == o.it_; }
      auto operator<=>(const iterator& o) const { return it_ <=> o.it_; }

     private:
      friend class Neighbours;
      iterator(const PathPool* pool, const uint32_t* it) : pool_(pool), it_(it) {}
      const PathPool* pool_ = nullptr;
      const uint32_t* it_ = nullptr;
    };

    Neighbours(const PathPool* pool, std::span<const uint32_t> ids) : pool_(pool), ids_(ids) {}
    size_t size() const { return ids_.size(); }
    bool empty() const { return ids_.empty(); }
    std::string_view operator[](size_t i) const { return pool_->text(ids_[i]); }
    iterator begin() const { return {pool_, ids_.data()}; }
    iterator end() const { return {pool_, ids_.data() + ids_.size()}; }
    // True when a member is path-equal to `p` (binary search, no allocation).
    bool contains(std::string_view p) const;
    // The members' text ids in the owning graph's pool, in path order.
    std::span<const uint32_t> ids() const { return ids_; }

   private:
    const PathPool* pool_;
    std::span<const uint32_t> ids_;
  };

  // One key with its neighbour set, as met when iterating the graph.
  struct Node {
    std::string_view path;
    Neighbours neighbours;
  };

  class const_iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = Node;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = Node;

    const_iterator() = default;
    Node operator*() const { return g_->node_of(g_->keys_[i_]); }
    const_iterator& operator++() {
      ++i_;
      return *this;
    }
    const_iterator operator++(int) {
      const_iterator t = *this;
      ++i_;
      return t;
    }
    bool operator==(const const_iterator& o) const { return i_ == o.i_; }

   private:
    friend class FileGraph;
    const_iterator(const FileGraph* g, size_t i) : g_(g), i_(i) {}
    const FileGraph* g_ = nullptr;
    size_t i_ = 0;
  };

  // Number of keys.
  size_t size() const { return keys_.size(); }
  bool empty() const { return keys_.empty(); }
  // Number of edges (members of all neighbour sets, self-loops included).
  size_t edge_count() const { return edge_count_; }

  // Keys in the order they were added.
  const_iterator begin() const { return {this, 0}; }
  const_iterator end() const { return {this, keys_.size()}; }

  // True when `p` is a key (path equality).
  bool contains(std::string_view p) const;
  // The neighbour set of key `p`, or none when `p` is not a key.
  std::optional<Neighbours> neighbours(std::string_view p) const;
  // True when `to` is in the neighbour set of `from`.
  bool has_edge(std::string_view from, std::string_view to) const;
  // Every key in path order.
  std::vector<std::string_view> sorted_keys() const;

  // Makes `p` a key with an empty neighbour set unless it is one already.
  void add_node(std::string_view p);
  // Adds `to` to the neighbour set of `from`, making `from` a key when it is
  // not one (`to` is not made a key). Returns false when the edge was there.
  bool add_edge(std::string_view from, std::string_view to);

  // Same keys with path-equal neighbour sets.
  bool operator==(const FileGraph& other) const;

  // --- Dense access for the graph algorithms ---
  // Every path the graph names (keys and neighbours) has a text id in `pool`.
  const PathPool& pool() const { return pool_; }
  uint32_t intern(std::string_view p) { return grow(pool_.intern(p)); }
  // The text ids of `paths`, interned in order (see PathPool::intern_all).
  std::vector<uint32_t> intern_all(std::span<const std::string_view> paths);
  // Makes room for `count` paths in all.
  void reserve(size_t count) {
    pool_.reserve(count);
    nbrs_.reserve(count);
    is_key_.reserve(count);
    keys_.reserve(count);
  }
  bool is_key_id(uint32_t text) const { return is_key_[text] != 0; }
  std::span<const uint32_t> neighbour_ids(uint32_t text) const { return nbrs_[text]; }
  // Keys' text ids in the order they were added.
  const std::vector<uint32_t>& key_ids() const { return keys_; }
  void add_node_id(uint32_t text);
  bool add_edge_id(uint32_t from, uint32_t to);
  // Replaces the neighbour set of `from` (made a key) with `ids`, which must be
  // distinct text ids of this graph in path order.
  void set_neighbour_ids(uint32_t from, std::vector<uint32_t> ids);

 private:
  uint32_t grow(uint32_t text);
  Node node_of(uint32_t text) const { return {pool_.text(text), Neighbours(&pool_, nbrs_[text])}; }

  PathPool pool_;
  std::vector<uint8_t> is_key_;              // text id -> 1 when a key
  std::vector<std::vector<uint32_t>> nbrs_;  // text id -> neighbour text ids, path order
  std::vector<uint32_t> keys_;               // key text ids, in the order added
  size_t edge_count_ = 0;
};

class EdgeMetadata {
 private:
  // One pair's lines: most edges have one line, kept inline; a pair with more
  // keeps all of them in its importer's `more` lists.
  struct Entry {
    uint32_t to;
    uint32_t first;
    uint32_t more;  // index into the importer's `more`, or kNoId
  };

 public:
  // The pairs of one importer, sorted by `to` id, made on their own (on any
  // thread) and handed over with `set_importer`.
  class ImporterPairs {
   public:
    // Appends `line` to the list of the pair (importer, `to`), creating it
    // when new.
    void append(uint32_t to, uint32_t line);
    // Adds the pair (importer, `to`) with `lines` (not empty), in order; `to`
    // must be above the `to` of every pair held.
    void append_pair(uint32_t to, std::span<const uint32_t> lines);
    // Makes room for `pairs` pairs in all.
    void reserve(size_t pairs) { entries_.reserve(pairs); }
    size_t size() const { return entries_.size(); }

   private:
    friend class EdgeMetadata;
    std::vector<Entry> entries_;
    std::vector<std::vector<uint32_t>> more_;
  };

  // The import lines of the edge `from` -> `to` in the order they were added
  // (a line may repeat); empty when the pair has none. The span is valid
  // until the next append.
  std::span<const uint32_t> lines(std::string_view from, std::string_view to) const;
  // Appends `line` to the list of the pair, creating the list when new.
  void append(std::string_view from, std::string_view to, uint32_t line);
  // Number of pairs.
  size_t size() const { return pairs_; }
  bool empty() const { return pairs_ == 0; }

  // --- Dense access: pairs by text ids of `pool` ---
  const PathPool& pool() const { return pool_; }
  // Replaces the pool (for instance by a copy of a graph's pool, so that both
  // number their paths alike). Only allowed while no pair is held.
  void adopt_pool(PathPool pool);
  void append_ids(uint32_t from, uint32_t to, uint32_t line);
  // Calls `visit(to, lines)` for every pair of importer `from` (a text id of
  // `pool`), in `to` id order; `lines` as for `lines`.
  template <typename Visit>
  void for_each_pair(uint32_t from, Visit&& visit) const {
    if (from >= by_from_.size()) return;
    const ImporterPairs& pairs = by_from_[from];
    for (const Entry& e : pairs.entries_) {
      if (e.more != kNoId) {
        visit(e.to, std::span<const uint32_t>(pairs.more_[e.more]));
      } else {
        visit(e.to, std::span<const uint32_t>(&e.first, 1));
      }
    }
  }
  // Gives importer `from`, which holds no pair yet, the pairs of `pairs`.
  void set_importer(uint32_t from, ImporterPairs pairs);

 private:
  // The pairs are found through the path pool's hash map (importer) and a
  // binary search among the importer's entries, which are sorted by `to` id.
  PathPool pool_;
  std::vector<ImporterPairs> by_from_;  // importer text id -> its pairs
  size_t pairs_ = 0;
};

}  // namespace gyx
