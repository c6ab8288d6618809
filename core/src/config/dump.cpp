#include "config/dump.h"

namespace gyx {

std::string dump_config(const Config&) { return {}; }

std::string quote_text(std::string_view text) { return '"' + std::string(text) + '"'; }

}  // namespace gyx
