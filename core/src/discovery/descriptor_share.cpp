#include "discovery/descriptor_share.h"

#include <sys/resource.h>

#include <algorithm>

namespace gyx {

long descriptor_share(long divisor, long reserve, long most) {
  struct rlimit limit;
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return 0;
  if (limit.rlim_cur == RLIM_INFINITY) return most;
  // Divided before any conversion: a limit may be far beyond what a long holds.
  const rlim_t share = limit.rlim_cur / static_cast<rlim_t>(divisor);
  if (share >= static_cast<rlim_t>(most + reserve)) return most;
  return std::max(static_cast<long>(share) - reserve, 0L);
}

}  // namespace gyx
