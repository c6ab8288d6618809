#include "discovery/walk.h"

#include <sys/stat.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <utility>
#include <vector>

#include "discovery/module_name.h"
#include "discovery/parallel_walker.h"

namespace gyx {
namespace {

// The walk state of one source root, shared by its collectors.
struct WalkState {
  const std::string& root;  // the walked root path P
  std::mutex files_mu;
  std::vector<std::string> files;  // paths inside the root, in no fixed order
  std::mutex error_mu;
  std::optional<std::pair<std::string, std::string>> first_error;  // (root, error text)
  bool out_of_memory = false;  // a collector could not hand its files over; under files_mu

  explicit WalkState(const std::string& r) : root(r) {}
};

// One per walker thread: collects Python files privately, without locking,
// and hands them to the shared list when its thread is done.
class Collector : public WalkVisitor {
 public:
  explicit Collector(WalkState& state) : state_(state) {}

  ~Collector() override {
    if (collected_.empty()) return;
    std::lock_guard<std::mutex> lock(state_.files_mu);
    auto& files = state_.files;
    try {
      files.insert(files.end(), std::make_move_iterator(collected_.begin()),
                   std::make_move_iterator(collected_.end()));
    } catch (const std::bad_alloc&) {
      // A destructor may not throw (that aborts): discover throws it again.
      state_.out_of_memory = true;
    }
  }

  void visit_entry(const WalkEntry& entry) override {
    if (entry.type != WalkFileType::Regular || !is_python_file_name(entry.name)) return;
    // The start path itself is never a collected file: a root is a directory.
    if (entry.relative.empty()) return;
    collected_.emplace_back(entry.relative);
  }

  void visit_error(const WalkError& error) override {
    std::lock_guard<std::mutex> lock(state_.error_mu);
    if (!state_.first_error) state_.first_error.emplace(state_.root, error.message);
  }

 private:
  WalkState& state_;
  std::vector<std::string> collected_;
};

class CollectorBuilder : public WalkVisitorBuilder {
 public:
  explicit CollectorBuilder(WalkState& state) : state_(state) {}
  std::unique_ptr<WalkVisitor> build() override { return std::make_unique<Collector>(state_); }

 private:
  WalkState& state_;
};

// Path order for the paths the walker delivers below a root. They have no
// empty, "." or ".." components, so comparing component by component is the
// same as comparing bytes with '/' ranked below every other byte: at the
// first difference either a component ended on one side (the shorter
// component, a prefix of the other, sorts first) or two bytes of one
// component differ. Agrees with path::Less on such paths, several times faster.
struct WalkedPathLess {
  bool operator()(std::string_view a, std::string_view b) const {
    size_t n = std::min(a.size(), b.size());
    size_t i = 0;
    while (i < n && a[i] == b[i]) ++i;
    if (i == n) return a.size() < b.size();
    auto rank = [](char c) { return c == '/' ? 0 : static_cast<unsigned>(static_cast<unsigned char>(c)) + 1; };
    return rank(a[i]) < rank(b[i]);
  }
};

// The entry with its trailing separators removed; empty when that leaves
// nothing or ".", so files of such a root carry no prefix.
std::string_view entry_prefix(std::string_view entry) {
  while (!entry.empty() && (entry.back() == '/' || entry.back() == '\\')) entry.remove_suffix(1);
  if (entry == ".") return {};
  return entry;
}

bool is_directory(const std::string& path, bool* exists) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) {
    *exists = false;
    return false;
  }
  *exists = true;
  return S_ISDIR(st.st_mode);
}

}  // namespace

std::string join_path(std::string_view base, std::string_view path) {
  if (base.empty() || (!path.empty() && path.front() == '/')) return std::string(path);
  std::string out(base);
  if (out.back() != '/') out += '/';
  out += path;
  return out;
}

bool discover(const Config& config, std::string_view project_root, DiscoveryResult* result,
              DiscoveryError* error, size_t walker_threads) {
  result->roots.clear();
  DiscoveryResult found;
  for (const std::string& entry : config.source_roots) {
    std::string root = join_path(project_root, entry);
    bool exists = false;
    if (!is_directory(root, &exists)) {
      // Ask again: the first answer may have been a passing failure.
      is_directory(root, &exists);
      *error = DiscoveryError{DiscoveryError::Kind::InvalidRoot, root,
                              exists ? "not a directory" : "does not exist", ""};
      return false;
    }

    WalkState state(root);
    CollectorBuilder builder(state);
    walk_parallel(root, builder, walker_threads);
    if (state.out_of_memory) throw std::bad_alloc();
    if (state.first_error) {
      *error = DiscoveryError{DiscoveryError::Kind::Walk, std::move(state.first_error->first), "",
                              std::move(state.first_error->second)};
      return false;
    }

    std::vector<std::string>& paths = state.files;
    std::sort(paths.begin(), paths.end(), WalkedPathLess{});

    std::string_view prefix = entry_prefix(entry);
    SourceRoot source_root;
    source_root.path = root;
    source_root.files.reserve(paths.size());
    for (std::string& relative : paths) {
      std::optional<std::string> module = module_name_for_path(relative);
      if (!module) continue;  // not UTF-8: unnameable, see the header
      PythonFile file;
      file.module = std::move(*module);
      if (prefix.empty()) {
        file.path = std::move(relative);
      } else {
        file.path.reserve(prefix.size() + 1 + relative.size());
        file.path.append(prefix).append("/").append(relative);
      }
      source_root.files.push_back(std::move(file));
    }
    found.roots.push_back(std::move(source_root));
  }
  *result = std::move(found);
  return true;
}

}  // namespace gyx
