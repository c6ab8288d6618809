// Sorting a list into a set: ascending by `operator<`, repeats removed.
#pragma once

#include <algorithm>
#include <vector>

namespace gyx {

// Sorts `list` ascending and drops the elements equal to the one before.
template <typename T>
void sort_unique(std::vector<T>* list) {
  std::sort(list->begin(), list->end());
  list->erase(std::unique(list->begin(), list->end()), list->end());
}

}  // namespace gyx
