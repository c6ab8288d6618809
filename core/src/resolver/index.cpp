#include "resolver/index.h"

namespace gyx {

ModuleIndex ModuleIndex::from_discovery(const DiscoveryResult& discovery) {
  ModuleIndex index;
  size_t total = 0;
  for (const SourceRoot& root : discovery.roots) total += root.files.size();
  index.modules.reserve(total);
  for (const SourceRoot& root : discovery.roots) {
    for (const PythonFile& file : root.files) {
      if (!file.module.empty()) index.modules.insert(file.module);
    }
  }
  return index;
}

}  // namespace gyx
