// Texts made on the worker pool and written out in order: the one way the
// reports turn long lists (cycles, traced files) into text without holding
// the whole of it.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace gyx {

// Calls `render(i)` for every i below `count` on the worker pool and hands
// each text to `emit(i, text)`, one call at a time and in order of i. Items
// go to the pool in batches: a batch ends once the `weight` of its items
// reaches `batch_weight` (it holds one item at least), so that many light
// items do not cost a hand-over each while a heavy one goes alone. At most
// two batches per thread are in flight, so memory holds a few batches of
// text however long the list is.
void render_in_order(size_t count, const std::function<size_t(size_t)>& weight, size_t batch_weight,
                     const std::function<std::string(size_t)>& render,
                     const std::function<void(size_t, const std::string&)>& emit);

}  // namespace gyx
