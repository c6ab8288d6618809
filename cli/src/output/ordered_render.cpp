/*
 * Runs a three-stage TBB pipeline. A serial stage cuts the index range into batches by weight, a
 * parallel stage renders each batch's texts, and a serial in-order stage hands them to `emit`. The
 * token count, twice the arena's concurrency, caps how many batches are in flight at once.
 */
#include "output/ordered_render.h"

#include <vector>

#include <tbb/parallel_pipeline.h>
#include <tbb/task_arena.h>

namespace gyx {

void render_in_order(size_t count, const std::function<size_t(size_t)>& weight, size_t batch_weight,
                     const std::function<std::string(size_t)>& render,
                     const std::function<void(size_t, const std::string&)>& emit) {
  struct Batch {
    size_t begin = 0;
    std::vector<std::string> texts;
  };
  size_t next = 0;
  const auto tokens = 2 * static_cast<size_t>(tbb::this_task_arena::max_concurrency());
  auto cut = [&](tbb::flow_control& control) {
    Batch batch{next, {}};
    if (next == count) {
      control.stop();
      return batch;
    }
    // At least one item, whatever its weight.
    size_t held = 0;
    // `next` is used only by this serial stage, so it needs no lock. With weights 1, 1, 5 and
    // batch_weight 2, the first batch is items 0 and 1. With weight 0 everywhere and a
    // batch_weight above 0, every item goes into one batch.
    do {
      held += weight(next++);
    } while (next < count && held < batch_weight);
    batch.texts.resize(next - batch.begin);
    return batch;
  };
  auto make = [&](Batch batch) {
    for (size_t k = 0; k < batch.texts.size(); ++k) batch.texts[k] = render(batch.begin + k);
    return batch;
  };
  auto hand_on = [&](const Batch& batch) {
    for (size_t k = 0; k < batch.texts.size(); ++k) emit(batch.begin + k, batch.texts[k]);
  };
  tbb::parallel_pipeline(
      tokens, tbb::make_filter<void, Batch>(tbb::filter_mode::serial_in_order, cut) &
                  tbb::make_filter<Batch, Batch>(tbb::filter_mode::parallel, make) &
                  tbb::make_filter<Batch, void>(tbb::filter_mode::serial_in_order, hand_on));
}

}  // namespace gyx
