// The cyclic-files set: every file of the given cycles.
#pragma once

#include "graph/scc.h"

namespace gyx {

// The files of all `cycles`, in path order without repeats.
PathList collect_cyclic_files(const CycleList& cycles);

}  // namespace gyx
