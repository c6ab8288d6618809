/*
 * Implements FileGraph and EdgeMetadata over texts interned in a PathPool. Each public method that
 * takes a path first resolves it to a text id, then works on tables indexed by that id. FileGraph
 * keeps, per id, a key flag and a neighbour id vector sorted in path order. grow keeps those
 * tables as long as the pool, so any id returned by intern indexes them. EdgeMetadata keeps, per
 * importer id, entries sorted by target id rather than path order, with a lone line stored inline
 * and further lines in overflow lists.
 */
#include "graph/file_graph.h"

#include <algorithm>

namespace gyx {

bool FileGraph::Neighbours::contains(std::string_view p) const {
  // lower_bound only finds the first member not below p in path order, so the path::equal check is
  // still needed to confirm a match.
  auto it = std::lower_bound(ids_.begin(), ids_.end(), p, [&](uint32_t id, std::string_view q) {
    return path::compare(pool_->text(id), q) < 0;
  });
  return it != ids_.end() && path::equal(pool_->text(*it), p);
}

uint32_t FileGraph::grow(uint32_t text) {
  // A new id gets an empty neighbour set and is not yet a key. The id is returned so that intern
  // can chain the call.
  if (text >= nbrs_.size()) {
    nbrs_.resize(text + 1);
    is_key_.resize(text + 1, 0);
  }
  return text;
}

std::vector<uint32_t> FileGraph::intern_all(std::span<const std::string_view> paths) {
  std::vector<uint32_t> ids = pool_.intern_all(paths);
  // One grow to the highest id covers every text the bulk call added. The empty-pool guard stops
  // size() - 1 from wrapping around.
  if (pool_.size() != 0) grow(static_cast<uint32_t>(pool_.size() - 1));
  return ids;
}

bool FileGraph::contains(std::string_view p) const {
  uint32_t t = pool_.find(p);
  // A text interned only as a neighbour has an id but a zero key flag, so it is not reported as a
  // key.
  return t != kNoId && is_key_[t];
}

std::optional<FileGraph::Neighbours> FileGraph::neighbours(std::string_view p) const {
  uint32_t t = pool_.find(p);
  if (t == kNoId || !is_key_[t]) return std::nullopt;
  return Neighbours(&pool_, nbrs_[t]);
}

bool FileGraph::has_edge(std::string_view from, std::string_view to) const {
  uint32_t f = pool_.find(from);
  if (f == kNoId || !is_key_[f]) return false;
  // Path-equal texts share one id, so membership is a search by id.
  uint32_t t = from.data() == to.data() && from.size() == to.size() ? f : pool_.find(to);
  if (t == kNoId) return false;
  const std::vector<uint32_t>& set = nbrs_[f];
  // Small sets are scanned by id, which avoids text comparisons. A set of, say, 40 members goes to
  // the path-order binary search instead.
  if (set.size() <= 32) return std::find(set.begin(), set.end(), t) != set.end();
  return Neighbours(&pool_, set).contains(to);
}

std::vector<std::string_view> FileGraph::sorted_keys() const {
  std::vector<uint32_t> ids = keys_;
  // keys_ stays in insertion order for iteration; only the copy is sorted.
  pool_.sort_in_path_order(ids);
  std::vector<std::string_view> keys;
  keys.reserve(ids.size());
  for (uint32_t t : ids) keys.push_back(pool_.text(t));
  return keys;
}

void FileGraph::add_node(std::string_view p) {
  add_node_id(intern(p));
}

bool FileGraph::add_edge(std::string_view from, std::string_view to) {
  uint32_t f = intern(from);
  return add_edge_id(f, intern(to));
}

void FileGraph::add_node_id(uint32_t text) {
  // Repeated adds are ignored, so keys_ lists each id once.
  if (is_key_[text]) return;
  is_key_[text] = 1;
  keys_.push_back(text);
}

bool FileGraph::add_edge_id(uint32_t from, uint32_t to) {
  add_node_id(from);
  std::vector<uint32_t>& set = nbrs_[from];
  std::string_view target = pool_.text(to);
  // Path-equal texts share one id, so an equal id at the insertion point means the edge already
  // exists. In that case edge_count_ is left unchanged.
  auto it = std::lower_bound(set.begin(), set.end(), target, [&](uint32_t id, std::string_view q) {
    return path::compare(pool_.text(id), q) < 0;
  });
  if (it != set.end() && *it == to) return false;
  set.insert(it, to);
  ++edge_count_;
  return true;
}

void FileGraph::set_neighbour_ids(uint32_t from, std::vector<uint32_t> ids) {
  add_node_id(from);
  // The count is adjusted by the size difference. For example, replacing 3 neighbours with 5 adds
  // 2.
  edge_count_ -= nbrs_[from].size();
  edge_count_ += ids.size();
  nbrs_[from] = std::move(ids);
}

bool FileGraph::operator==(const FileGraph& other) const {
  // Equal key and edge counts are a cheap first filter. After that, each key of this graph is
  // looked up by path in the other graph, and the neighbour sets are compared position by position
  // in path order.
  if (size() != other.size() || edge_count_ != other.edge_count_) return false;
  for (Node n : *this) {
    auto theirs = other.neighbours(n.path);
    if (!theirs || theirs->size() != n.neighbours.size()) return false;
    for (size_t i = 0; i < theirs->size(); ++i) {
      if (!path::equal((*theirs)[i], n.neighbours[i])) return false;
    }
  }
  return true;
}

namespace {

// Orders entries by target id for lower_bound.
struct ByTo {
  template <typename E>
  bool operator()(const E& e, uint32_t to) const {
    return e.to < to;
  }
};

}  // namespace

std::span<const uint32_t> EdgeMetadata::lines(std::string_view from, std::string_view to) const {
  uint32_t f = pool_.find(from);
  uint32_t t = pool_.find(to);
  // by_from_ only grows on append, so an importer that never received pairs may lie past its end.
  if (f == kNoId || t == kNoId || f >= by_from_.size()) return {};
  const ImporterPairs& pairs = by_from_[f];
  auto it = std::lower_bound(pairs.entries_.begin(), pairs.entries_.end(), t, ByTo{});
  if (it == pairs.entries_.end() || it->to != t) return {};
  // The overflow list holds every line of the pair, the first one included. Otherwise the single
  // inline line is returned.
  if (it->more != kNoId) return pairs.more_[it->more];
  return {&it->first, 1};
}

void EdgeMetadata::append(std::string_view from, std::string_view to, uint32_t line) {
  uint32_t f = pool_.intern(from);
  append_ids(f, pool_.intern(to), line);
}

void EdgeMetadata::ImporterPairs::append(uint32_t to, uint32_t line) {
  // Entries stay sorted by target; a target past the last entry is appended
  // without a search.
  auto it = entries_.end();
  if (!entries_.empty() && entries_.back().to >= to)
    it = std::lower_bound(entries_.begin(), entries_.end(), to, ByTo{});
  if (it == entries_.end() || it->to != to) {
    entries_.insert(it, Entry{to, line, kNoId});
    return;
  }
  // On the second line of a pair, the inline line moves into a new overflow list. For example,
  // appending 7 and then 3 leaves first=7 and more_ holding {7, 3}.
  if (it->more == kNoId) {
    it->more = static_cast<uint32_t>(more_.size());
    more_.push_back({it->first});
  }
  more_[it->more].push_back(line);
}

void EdgeMetadata::ImporterPairs::append_pair(uint32_t to, std::span<const uint32_t> lines) {
  uint32_t more = kNoId;
  // A single line stays inline and needs no overflow list.
  if (lines.size() > 1) {
    more = static_cast<uint32_t>(more_.size());
    more_.emplace_back(lines.begin(), lines.end());
  }
  entries_.push_back(Entry{to, lines.front(), more});
}

void EdgeMetadata::append_ids(uint32_t from, uint32_t to, uint32_t line) {
  // Sizing to the pool covers every id interned so far, from included.
  if (from >= by_from_.size()) by_from_.resize(pool_.size());
  ImporterPairs& pairs = by_from_[from];
  size_t before = pairs.size();
  pairs.append(to, line);
  // pairs_ counts only new pairs; a repeated pair adds 0.
  pairs_ += pairs.size() - before;
}

void EdgeMetadata::set_importer(uint32_t from, ImporterPairs pairs) {
  if (from >= by_from_.size()) by_from_.resize(pool_.size());
  pairs_ += pairs.size();
  by_from_[from] = std::move(pairs);
}

void EdgeMetadata::adopt_pool(PathPool pool) {
  pool_ = std::move(pool);
}

}  // namespace gyx
