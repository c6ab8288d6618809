// The cyclic-files set: every file of the given cycles.
#pragma once

#include "graph/scc.h"

namespace gyx {

// The files of all `cycles`, in path order without repeats.
PathList collect_cyclic_files(const CycleList& cycles);

// The cyclic-files set as the texts that reports, dumps and the check show
// and compare: display text with every '\' as '/'.
std::vector<std::string> cyclic_file_texts(const PathList& cyclic_file_set);

}  // namespace gyx
