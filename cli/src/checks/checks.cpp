/*
 * Builds the message and exit code for two checks: a cycle count against a budget, and the
 * computed cyclic files against a configured list. The run_ functions pass the verdict to
 * console::stop, so they never return.
 */
#include "checks/checks.h"

#include <algorithm>
#include <iterator>
#include <set>
#include <string_view>

#include <fmt/format.h>

#include "cycles/collect.h"
#include "util/console.h"
#include "util/message_text.h"
#include "util/path_text.h"

namespace gyx {
namespace {

[[noreturn]] void finish(const CheckVerdict& verdict) {
  console::stop(verdict.text, verdict.code);
}

}  // namespace

CheckVerdict check_max_cycles(size_t count, size_t budget) {
  // Equality passes: 3 cycles with max-cycles 3 gives code 0.
  if (count > budget)
    return {fmt::format("cycle count {} exceeds max-cycles {}\n", count, budget), 1};
  return {fmt::format("cycle count {} within max-cycles {}\n", count, budget), 0};
}

CheckVerdict check_cyclic_files(const std::vector<std::string>& configured,
                                const std::vector<std::string>& computed) {
  std::set<std::string> want;
  // Configured entries are trimmed and have backslashes turned to slashes, so they compare with
  // the computed texts. Both sides are sets, so order and duplicates do not matter.
  for (const std::string& entry : configured) {
    want.insert(normalise_path_text(
        entry, {.trim_white_space = true, .backslashes = Backslashes::ToSlashFirst}));
  }
  std::vector<std::string> texts = cyclic_file_texts(computed);
  std::set<std::string> have(std::make_move_iterator(texts.begin()),
                             std::make_move_iterator(texts.end()));

  if (want == have) return {fmt::format("cyclic files unchanged ({} files)\n", have.size()), 0};
  std::string text = "cyclic files changed:\n";
  std::vector<std::string> added, removed;
  // "+" lines are computed files missing from the configuration; "-" lines are configured files no
  // longer cyclic.
  std::set_difference(have.begin(), have.end(), want.begin(), want.end(),
                      std::back_inserter(added));
  std::set_difference(want.begin(), want.end(), have.begin(), have.end(),
                      std::back_inserter(removed));
  for (const std::string& path : added) text += "  + " + message_text(path) + "\n";
  for (const std::string& path : removed) text += "  - " + message_text(path) + "\n";
  return {std::move(text), 1};
}

void run_check_max_cycles(size_t count, size_t budget) {
  finish(check_max_cycles(count, budget));
}

void run_check_cyclic_files(const std::vector<std::string>& configured,
                            const std::vector<std::string>& computed) {
  finish(check_cyclic_files(configured, computed));
}

}  // namespace gyx
